// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

#include "app/form_timer.h"
#include "app/link_label.h"
#include "app/popup_notifier.h"
#include "infra/settings.h"
#include "parser/release_page.h"
#include "releases/refresh.h"

class QAction;
class QCloseEvent;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QShowEvent;
class QSplitter;
class QSplitterHandle;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QTreeView;

namespace varnel {

class CaptionBar;
class OptionsPage;
class ReleaseTableModel;
class SkinManager;
class TrayWatcher;

// What the program hands the main window from outside; tests give their own.
struct MainWindowServices {
  // Reads the release page (the program runs the helper); empty: nothing is read, every
  // page is not loaded. May throw Cancelled once cancelRead was called.
  std::function<std::unique_ptr<ReleasePage>()> makeParser;
  // The program is quitting: a read that runs ends at once.
  std::function<void()> cancelRead;
  // The handler of unexpected errors (an error that ended a refresh, a failed save).
  std::function<void(const std::exception&)> onError;
  // Writes or removes the autostart entry; may throw VarnelError.
  std::function<void(bool autoRun)> writeAutostart;
  // Makes the window's timers; empty: they run on the system clock.
  FormTimerMaker makeTimer;
};

// The program's one permanent window: the three release tables, the options page, the
// header with its commands and links, the tray icon and the timers.
class TfmMain : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 663;
  static constexpr int kClientHeight = 494;
  static constexpr int kTimHideInterval = 1000;
  static constexpr int kAutoRefreshInterval = 13'320'000;
  // Whether the desktop shows tray icons; empty: asks the desktop. Replaceable for tests.
  static std::function<bool()> trayAvailable;

  TfmMain(TSettings& settings, MainWindowServices services, QWidget* parent = nullptr);
  ~TfmMain() override;

  // The settings go into the controls and the first refresh runs; the window is not shown.
  void AfterConstruction();
  // The options go into the settings, the autostart entry is written and the visible
  // tables are saved. The settings file itself is left to the caller.
  void BeforeDestruction();

  ReleaseTables& tables() { return tables_; }
  Refresher& refresher() { return *refresher_; }

  // Handlers, named after the component and the event.
  void acRefreshExecute();
  void acMinToTrayExecute();
  void acHelpExecute();
  void acAboutExecute();
  void acShowExecute();
  void acHideExecute();
  void acExitExecute();
  void del1Click();
  void timHideTimer();
  void tmAutoRefreshTimer();
  void FormShow();
  void sSplitter1Moved();
  void Label2Click();
  void Label3Click();
  // A notification area came or went (TrayWatcher): a window that waits on the task bar
  // for one goes into it, one hidden in a tray that went comes back to the task bar.
  void trayHostChanged();

  // Frame and header.
  CaptionBar* captionBar = nullptr;
  QWidget* clientArea = nullptr;  // 663 x 494, under the caption bar
  QFrame* Panel4 = nullptr;
  QPushButton* btnRefresh = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnAbout = nullptr;
  LinkLabel* Label2 = nullptr;
  LinkLabel* Label3 = nullptr;

  // Pages.
  QTabWidget* sPageControl1 = nullptr;
  QWidget* sTabSheet1 = nullptr;
  OptionsPage* tabOptions = nullptr;
  QSplitter* tablesSplitter = nullptr;  // its two handles are sSplitter1 and sSplitter2
  QSplitterHandle* sSplitter1 = nullptr;
  QSplitterHandle* sSplitter2 = nullptr;
  QWidget* Panel1 = nullptr;
  QWidget* Panel2 = nullptr;
  QWidget* Panel3 = nullptr;
  QLabel* sPanel1 = nullptr;
  QLabel* pnReglamentCaption = nullptr;
  QLabel* sPanel3 = nullptr;
  QTreeView* TL77 = nullptr;
  QTreeView* TLReglament = nullptr;
  QTreeView* TL81 = nullptr;
  ReleaseTableModel* TL77Model = nullptr;
  ReleaseTableModel* TLReglamentModel = nullptr;
  ReleaseTableModel* TL81Model = nullptr;
  QStatusBar* sStatusBar1 = nullptr;

  // Commands, children of ActionManager1 in their order.
  QObject* ActionManager1 = nullptr;
  QAction* acRefresh = nullptr;
  QAction* acMinToTray = nullptr;
  QAction* acHelp = nullptr;
  QAction* acAbout = nullptr;
  QAction* acShow = nullptr;
  QAction* acHide = nullptr;
  QAction* acExit = nullptr;

  QMenu* pmContext = nullptr;
  QAction* ContextDoRefresh = nullptr;
  QAction* N2 = nullptr;
  QAction* ContextToTray = nullptr;
  QAction* del1 = nullptr;

  QMenu* pmTray = nullptr;
  QAction* miShow = nullptr;
  QAction* miHide = nullptr;
  QAction* N5 = nullptr;
  QAction* miDoRefresh = nullptr;
  QAction* N8 = nullptr;
  QAction* miClose = nullptr;

  // Made the first time the window goes into a notification area that is there (Qt takes
  // the kind of tray it finds then for the whole run); nullptr until then.
  QSystemTrayIcon* rxTray = nullptr;
  FormTimer* timHide = nullptr;
  FormTimer* tmAutoRefresh = nullptr;
  SkinManager* sSkinManager1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildActions();
  void buildHeader();
  void buildPages();
  void buildMenus();
  QTreeView* makeTableView(const char* name, ReleaseTableModel* model, QWidget* parent);
  void reportError(const std::exception& error);
  // The one gate for what waits for a running refresh (Refresher's header says why).
  enum class WhileRefreshing {
    Refuse,           // the command is dropped
    EndRefreshFirst,  // the refresh is ended at once and the close comes as it returns
  };
  // Whether the command may go on now.
  bool passRefreshGate(WhileRefreshing rule);
  // While a refresh compares, the tables take ticks only.
  void setTablesLocked(bool locked);
  // A change of the user's goes to the table's state file under the save rule.
  void saveAfterUserChange(ReleaseTable& table);
  void keepReglamentHeight();
  // One read of the page for the refresh, with the tables open to the user meanwhile.
  std::unique_ptr<ReleasePage> readPage();
  void cancelRefresh();
  void hideToTray();
  bool trayShowable();
  void makeTrayIcon();
  // The icon first, then the window hidden.
  void moveIntoTray();

  TSettings& settings_;
  MainWindowServices services_;
  ReleaseTables tables_;
  PopUpNotifier notifier_;
  std::unique_ptr<Refresher> refresher_;
  bool shownOnce_ = false;
  bool centredOnce_ = false;
  bool timHideDue_ = false;   // timHide came before the first show
  bool closeWanted_ = false;  // a close waits for the refresh to end
  // The program put the window away into the tray (it may wait on the task bar for one);
  // cleared when the window is shown, by the program or by the user.
  bool trayWanted_ = false;
  TrayWatcher* trayWatcher_ = nullptr;
  int reglamentHeight_ = 0;  // set by the second bar alone
};

}  // namespace varnel
