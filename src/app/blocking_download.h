#pragma once

#include <functional>
#include <memory>

#include "parser/html_parser.h"

namespace varnel {

using ParserFactory = std::function<std::unique_ptr<THTMLParser>()>;

// Runs `make` (by default the plain THTMLParser constructor, which downloads the page) on
// a worker thread and waits for it in a local event loop that lets everything but user
// input through: the windows keep painting, timers and signals are handled, and no click
// or key reaches the program in the middle of a refresh. An exception of `make` is
// rethrown here.
std::unique_ptr<THTMLParser> makeParserInBackground(const ParserFactory& make = {});

// A factory for MainWindowServices::makeParser that does the above.
ParserFactory backgroundParserFactory(ParserFactory make = {});

}  // namespace varnel
