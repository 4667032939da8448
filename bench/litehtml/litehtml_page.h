// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Debian's litehtml as the other candidate for the reader's style engine: a document built by
// litehtml from the page's text, with a container that lays nothing out and draws nothing.

#include <litehtml.h>

#include <string>

namespace varnel::bench {

// Answers litehtml's questions about fonts, sizes and the screen with fixed values and ignores its
// requests to draw, load or follow anything. This lets a document be built and its styles be
// computed without a window or a font library. It has no state, so the answers don't depend on the
// order of the calls.
class SilentContainer : public litehtml::document_container {
 public:
  litehtml::uint_ptr create_font(const char*, int size, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    // The metrics are simple fractions of the size: 16 gives ascent 16, descent 4, height 20 and
    // x-height 8.
    if (fm != nullptr) {
      fm->ascent = size;
      fm->descent = size / 4;
      fm->height = size + size / 4;
      fm->x_height = size / 2;
    }
    // One non-zero handle stands for every font, so delete_font has nothing to release.
    return 1;
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const char* text, litehtml::uint_ptr) override {
    // Seven pixels for each byte, not each letter: a Cyrillic letter takes two bytes in UTF-8 and
    // counts 14.
    return static_cast<int>(std::char_traits<char>::length(text)) * 7;
  }
  void draw_text(litehtml::uint_ptr, const char*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  // Multiplies before dividing, as 96 / 72 alone would be 1 in integers: 12 pt gives 16 px, 10 pt
  // gives 13.
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const char* get_default_font_name() const override { return "serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const char*, const char*, bool) override {}
  void get_image_size(const char*, const char*, litehtml::size& sz) override {
    sz.width = 0;
    sz.height = 0;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&,
                    bool) override {}
  void set_caption(const char*) override {}
  void set_base_url(const char*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const char*, const litehtml::element::ptr&) override {}
  void set_cursor(const char*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  // Leaves the text argument untouched, so an @import brings in no rules.
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override {
    client.x = 0;
    client.y = 0;
    client.width = 800;
    client.height = 600;
  }
  std::shared_ptr<litehtml::element> create_element(
      const char*, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>&) override {
    // Null leaves the making of the element to litehtml itself.
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    // These values decide which @media blocks apply: at 800 px wide, min-width: 768px holds and
    // max-width: 600px doesn't. The size agrees with get_client_rect.
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = 800;
    media.height = media.device_height = 600;
    media.color = 8;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "ru";
    culture.clear();
  }
};

}  // namespace varnel::bench
