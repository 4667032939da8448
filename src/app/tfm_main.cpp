// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tfm_main.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "app/accessible_roles.h"
#include "app/caption_bar.h"
#include "app/options_page.h"
#include "app/page_control.h"
#include "app/release_table_model.h"
#include "app/release_table_view.h"
#include "app/resource_icon.h"
#include "app/skin_manager.h"
#include "app/tfm_help.h"
#include "app/tray_status.h"
#include "app/tray_watcher.h"
#include "app/url_opener.h"
#include "app/widget_helpers.h"
#include "infra/varnel_error.h"
#include "parser/fetched_page.h"

namespace varnel {

namespace {

// The window's own texts.
constexpr const char* kCaption = "Варнел";
constexpr const char* kUpdatesPageCaption = " Обновления ";
constexpr const char* kOptionsPageCaption = " Настройки ";
constexpr const char* kTL77Caption = "Таблица обновлений для 1С:Предприятие 7.7";
constexpr const char* kReglamentCaption = "Таблица обновлений регламентированной отчетности";
constexpr const char* kTL81Caption = "Таблица обновлений для 1С:Предприятие 8.1";
constexpr const char* kRefreshCaption = "Обновить";
constexpr const char* kMinToTrayCaption = "Свернуть в трей";
constexpr const char* kHelpCaption = "Справка";
constexpr const char* kAboutCaption = "О программе";
constexpr const char* kShowCaption = "Показать";
constexpr const char* kHideCaption = "Скрыть";
constexpr const char* kExitCaption = "Выход";
constexpr const char* kDeleteCaption = "del";
constexpr const char* kLinkAccessibleName = "Открыть сайт %1";
// What screen readers call the parts that show no text of their own.
constexpr const char* kHeaderAccessibleName = "Панель команд";
constexpr const char* kTablesAccessibleName = "Таблицы обновлений";
constexpr const char* kSplitter1AccessibleName = "Разделитель таблиц 7.7 и отчетности";
constexpr const char* kSplitter2AccessibleName = "Разделитель таблиц отчетности и 8.1";
constexpr const char* kStatusBarAccessibleName = "Строка состояния";
constexpr const char* kTableAccessibleDescription =
    "Пробел включает или выключает «Обновлять» в текущей строке";
constexpr const char* kHomePage = "http://" VARNEL_SITE_HOST "/varnel/index.php";

constexpr int kHeaderHeight = 25;
constexpr int kStatusBarHeight = 19;
// The pages fill what the header and the status bar leave.
constexpr int kPagesHeight = TfmMain::kClientHeight - kHeaderHeight - kStatusBarHeight;
// Where the pages stand inside the page control: the tab row above them, a thin frame
// around.
constexpr QMargins kPageMargins(4, 24, 4, 4);
constexpr int kTableCaptionHeight = 18;
constexpr int kSplitterWidth = 6;
constexpr int kTableContainerHeight = 130;
constexpr QSize kPageInside(TfmMain::kClientWidth - kPageMargins.left() - kPageMargins.right(),
                            kPagesHeight - kPageMargins.top() - kPageMargins.bottom());
// The 8.1 container takes the rest of the page.
constexpr int kLastContainerHeight =
    kPageInside.height() - 2 * kTableContainerHeight - 2 * kSplitterWidth;
// The options page is laid out for the size its place leaves it.
static_assert(kPageInside == OptionsPage::kDesignSize);

QAction* makeAction(const char* name, const char* caption, QObject* manager) {
  auto* action = new QAction(QString::fromUtf8(caption), manager);
  action->setObjectName(QLatin1String(name));
  return action;
}

// A menu item that shows its action's caption and executes the action.
QAction* addActionItem(QMenu* menu, const char* name, QAction* action) {
  QAction* item = menu->addAction(action->text());
  item->setObjectName(QLatin1String(name));
  // The item is a QAction of its own, so a click is passed on to the shared action and a new
  // caption comes back. Setting the item's text raises the item's changed signal, not the
  // action's, so this can't loop.
  QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
  QObject::connect(action, &QAction::changed, item,
                   [item, action] { item->setText(action->text()); });
  return item;
}

QAction* addSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(QLatin1String(name));
  return separator;
}

// All buttons are 80 wide, so the left edges 213, 293 and 373 put them side by side without a gap;
// a wider one means moving those after it.
QPushButton* makeActionButton(const char* name, QAction* action, int left, QWidget* parent) {
  auto* button = new QPushButton(action->text(), parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(left, 0, 80, kHeaderHeight);
  QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
  QObject::connect(action, &QAction::changed, button,
                   [button, action] { button->setText(action->text()); });
  return button;
}

LinkLabel* makeLinkLabel(const char* name, const char* host, int left, QWidget* parent) {
  auto* label = new LinkLabel(parent);
  label->setText(QString::fromUtf8(host));
  label->setObjectName(QLatin1String(name));
  label->setFont(formFont8(true));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  label->setPalette(palette);
  keepOwnColours(*label);
  label->move(left, 6);
  label->adjustSize();
  return label;
}

QLabel* makeTableCaption(const char* name, const char* text, QWidget* parent) {
  auto* caption = new QLabel(QString::fromUtf8(text), parent);
  caption->setObjectName(QLatin1String(name));
  caption->setTextFormat(Qt::PlainText);
  caption->setAlignment(Qt::AlignCenter);
  caption->setFont(formFont8(true));
  caption->setFixedHeight(kTableCaptionHeight);
  caption->setFrameShape(QFrame::StyledPanel);
  caption->setAutoFillBackground(true);
  return caption;
}

}  // namespace

TfmMain::TfmMain(TSettings& settings, MainWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      settings_(settings),
      services_(std::move(services)),
      notifier_(this) {
  installAccessibleRoles();
  setObjectName(QStringLiteral("fmMain"));
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowIcon(resourceIcon(QStringLiteral(":/app/varnel.png")));
  setFont(formFont8());
  // The caption bar sits on top of a client area of a fixed size.
  setFixedSize(kClientWidth, kClientHeight + CaptionBar::kHeight);

  captionBar = new CaptionBar(windowTitle(), CaptionBar::Kind::MainWindow, this);
  captionBar->setGeometry(0, 0, kClientWidth, CaptionBar::kHeight);
  clientArea = new QWidget(this);
  clientArea->setObjectName(QStringLiteral("clientArea"));
  clientArea->setGeometry(0, CaptionBar::kHeight, kClientWidth, kClientHeight);

  sSkinManager1 = new SkinManager(this);
  buildActions();
  buildHeader();
  buildPages();
  buildMenus();
  connect(captionBar, &CaptionBar::minimizeToTrayClicked, acHide, [this] { acHide->trigger(); });
  // The keyboard starts on the first command; Tab reaches the caption's buttons after the
  // tables.
  btnRefresh->setFocus();

  RefreshEnvironment environment;
  environment.makeParser = [this] { return readPage(); };
  environment.fileExists = stateFileExists;
  environment.notifier = &notifier_;
  environment.onError = [this](const std::exception& error) { reportError(error); };
  refresher_ = std::make_unique<Refresher>(tables_, std::move(environment));

  // Both timers count from the window's creation.
  const FormTimerMaker makeTimer =
      services_.makeTimer ? services_.makeTimer : FormTimerMaker(makeSystemTimer);
  timHide = makeTimer(this);
  timHide->setObjectName(QStringLiteral("timHide"));
  timHide->setInterval(kTimHideInterval);
  connect(timHide, &FormTimer::timeout, this, [this] {
    if (shownOnce_) {
      timHideTimer();
    } else {
      // Held back until the window has first been shown.
      timHide->stop();
      timHideDue_ = true;
    }
  });
  timHide->start();

  tmAutoRefresh = makeTimer(this);
  tmAutoRefresh->setObjectName(QStringLiteral("tmAutoRefresh"));
  tmAutoRefresh->setInterval(kAutoRefreshInterval);
  connect(tmAutoRefresh, &FormTimer::timeout, this, &TfmMain::tmAutoRefreshTimer);
  tmAutoRefresh->start();
}

TfmMain::~TfmMain() {
  // The models watch tables that are members of this object and go before the children.
  delete TL77Model;
  delete TLReglamentModel;
  delete TL81Model;
}

void TfmMain::buildActions() {
  // Serves as the common parent of the actions: the window owns it and it owns them, so none needs
  // a delete.
  ActionManager1 = new QObject(this);
  ActionManager1->setObjectName(QStringLiteral("ActionManager1"));
  acRefresh = makeAction("acRefresh", kRefreshCaption, ActionManager1);
  acMinToTray = makeAction("acMinToTray", kMinToTrayCaption, ActionManager1);
  acHelp = makeAction("acHelp", kHelpCaption, ActionManager1);
  acAbout = makeAction("acAbout", kAboutCaption, ActionManager1);
  acShow = makeAction("acShow", kShowCaption, ActionManager1);
  acHide = makeAction("acHide", kHideCaption, ActionManager1);
  acExit = makeAction("acExit", kExitCaption, ActionManager1);
  connect(acRefresh, &QAction::triggered, this, &TfmMain::acRefreshExecute);
  connect(acMinToTray, &QAction::triggered, this, &TfmMain::acMinToTrayExecute);
  connect(acHelp, &QAction::triggered, this, &TfmMain::acHelpExecute);
  connect(acAbout, &QAction::triggered, this, &TfmMain::acAboutExecute);
  connect(acShow, &QAction::triggered, this, &TfmMain::acShowExecute);
  connect(acHide, &QAction::triggered, this, &TfmMain::acHideExecute);
  connect(acExit, &QAction::triggered, this, &TfmMain::acExitExecute);
}

void TfmMain::buildHeader() {
  Panel4 = new QFrame(clientArea);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setGeometry(0, 0, kClientWidth, kHeaderHeight);
  Panel4->setFrameShape(QFrame::StyledPanel);
  Panel4->setAccessibleName(QString::fromUtf8(kHeaderAccessibleName));
  btnRefresh = makeActionButton("btnRefresh", acRefresh, 213, Panel4);
  btnHelp = makeActionButton("btnHelp", acHelp, 293, Panel4);
  btnAbout = makeActionButton("btnAbout", acAbout, 373, Panel4);
  Label2 = makeLinkLabel("Label2", VARNEL_SITE_HOST, 496, Panel4);
  Label3 = makeLinkLabel("Label3", VARNEL_PARTNER_HOST, 584, Panel4);
  connect(Label2, &LinkLabel::activated, this, &TfmMain::Label2Click);
  connect(Label3, &LinkLabel::activated, this, &TfmMain::Label3Click);
  for (QLabel* link : {Label2, Label3}) {
    link->setAccessibleName(QString::fromUtf8(kLinkAccessibleName).arg(link->text()));
  }
}

QTreeView* TfmMain::makeTableView(const char* name, ReleaseTableModel* model, QWidget* parent) {
  auto* view = new ReleaseTableView(parent);
  view->setObjectName(QLatin1String(name));
  view->setModel(model);
  // A flat list: no tree lines, no expanding.
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setExpandsOnDoubleClick(false);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::SelectedClicked);
  view->setMinimumSize(100, 25);
  view->header()->setStretchLastSection(false);
  view->header()->setSectionsMovable(false);
  view->setColumnHidden(model->linkColumn(), true);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QTreeView::customContextMenuRequested, this, [this, view](const QPoint& pos) {
    // A scroll area reports the position in viewport coordinates; mapped from the view itself, the
    // menu would open too high by the height of the header. pmContext is read at click time, since
    // buildMenus runs after this.
    pmContext->popup(view->viewport()->mapToGlobal(pos));
  });
  return view;
}

void TfmMain::buildPages() {
  sPageControl1 = new PageControl(kPageMargins, clientArea);
  sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
  sPageControl1->setGeometry(0, kHeaderHeight, kClientWidth, kPagesHeight);

  sTabSheet1 = new QWidget();
  sTabSheet1->setObjectName(QStringLiteral("sTabSheet1"));
  sPageControl1->addTab(sTabSheet1, QString::fromUtf8(kUpdatesPageCaption));
  tabOptions = new OptionsPage(*sSkinManager1, sPageControl1);
  tabOptions->setObjectName(QStringLiteral("tabOptions"));
  sPageControl1->addTab(tabOptions, QString::fromUtf8(kOptionsPageCaption));
  sPageControl1->setCurrentIndex(0);
  sTabSheet1->setAccessibleName(QString::fromUtf8(kUpdatesPageCaption).trimmed());
  tabOptions->setAccessibleName(QString::fromUtf8(kOptionsPageCaption).trimmed());
  // Escape leaves the options for the tables, as it closes a dialog.
  auto* leaveOptions = new QShortcut(QKeySequence(Qt::Key_Escape), tabOptions);
  leaveOptions->setObjectName(QStringLiteral("leaveOptions"));
  leaveOptions->setContext(Qt::WidgetWithChildrenShortcut);
  connect(leaveOptions, &QShortcut::activated, this, [this] {
    sPageControl1->setCurrentWidget(sTabSheet1);
    sPageControl1->tabBar()->setFocus(Qt::ShortcutFocusReason);
  });

  auto* pageLayout = new QVBoxLayout(sTabSheet1);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  tablesSplitter = new QSplitter(Qt::Vertical, sTabSheet1);
  tablesSplitter->setObjectName(QStringLiteral("tablesSplitter"));
  tablesSplitter->setHandleWidth(kSplitterWidth);
  tablesSplitter->setChildrenCollapsible(false);
  tablesSplitter->setAccessibleName(QString::fromUtf8(kTablesAccessibleName));
  pageLayout->addWidget(tablesSplitter);

  TL77Model = new ReleaseTableModel(tables_.TL77, this);
  TLReglamentModel = new ReleaseTableModel(tables_.TLReglament, this);
  TL81Model = new ReleaseTableModel(tables_.TL81, this);
  for (ReleaseTableModel* model : {TL77Model, TLReglamentModel, TL81Model}) {
    connect(model, &ReleaseTableModel::changedByUser, this,
            [this, model] { saveAfterUserChange(model->table()); });
  }

  auto makeContainer = [this](const char* name, QLabel*& caption, const char* captionName,
                              const char* captionText, QTreeView*& view, const char* viewName,
                              ReleaseTableModel* model) {
    auto* container = new QWidget(tablesSplitter);
    container->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    caption = makeTableCaption(captionName, captionText, container);
    view = makeTableView(viewName, model, container);
    view->setAccessibleName(caption->text());
    view->setAccessibleDescription(QString::fromUtf8(kTableAccessibleDescription));
    layout->addWidget(caption);
    layout->addWidget(view);
    tablesSplitter->addWidget(container);
    return container;
  };
  Panel1 = makeContainer("Panel1", sPanel1, "sPanel1", kTL77Caption, TL77, "TL77", TL77Model);
  Panel2 = makeContainer("Panel2", pnReglamentCaption, "pnReglamentCaption", kReglamentCaption,
                         TLReglament, "TLReglament", TLReglamentModel);
  Panel3 = makeContainer("Panel3", sPanel3, "sPanel3", kTL81Caption, TL81, "TL81", TL81Model);

  for (QTreeView* view : {TL77, TL81}) {
    view->setColumnWidth(0, 335);
    view->setColumnWidth(1, 100);
    view->setColumnWidth(2, 100);
    view->setColumnWidth(3, 66);
  }
  TLReglament->setColumnWidth(0, 272);
  TLReglament->setColumnWidth(1, 100);
  TLReglament->setColumnWidth(2, 100);
  TLReglament->setColumnWidth(3, 87);
  TLReglament->setColumnWidth(4, 66);

  // The window keeps its size: the 8.1 table below takes what the others leave.
  tablesSplitter->setStretchFactor(0, 0);
  tablesSplitter->setStretchFactor(1, 0);
  tablesSplitter->setStretchFactor(2, 1);
  tablesSplitter->setSizes({kTableContainerHeight, kTableContainerHeight, kLastContainerHeight});
  reglamentHeight_ = kTableContainerHeight;
  sSplitter1 = tablesSplitter->handle(1);
  sSplitter1->setObjectName(QStringLiteral("sSplitter1"));
  sSplitter1->setAccessibleName(QString::fromUtf8(kSplitter1AccessibleName));
  sSplitter2 = tablesSplitter->handle(2);
  sSplitter2->setObjectName(QStringLiteral("sSplitter2"));
  sSplitter2->setAccessibleName(QString::fromUtf8(kSplitter2AccessibleName));
  connect(tablesSplitter, &QSplitter::splitterMoved, this, [this](int, int index) {
    if (index == 1) {
      keepReglamentHeight();
      sSplitter1Moved();
    } else {
      reglamentHeight_ = Panel2->height();
    }
  });

  sStatusBar1 = new QStatusBar(clientArea);
  sStatusBar1->setObjectName(QStringLiteral("sStatusBar1"));
  sStatusBar1->setSizeGripEnabled(false);
  sStatusBar1->setAccessibleName(QString::fromUtf8(kStatusBarAccessibleName));
  sStatusBar1->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
}

void TfmMain::buildMenus() {
  pmContext = new QMenu(this);
  pmContext->setObjectName(QStringLiteral("pmContext"));
  ContextDoRefresh = addActionItem(pmContext, "ContextDoRefresh", acRefresh);
  N2 = addSeparator(pmContext, "N2");
  ContextToTray = addActionItem(pmContext, "ContextToTray", acMinToTray);
  del1 = pmContext->addAction(QString::fromUtf8(kDeleteCaption));
  del1->setObjectName(QStringLiteral("del1"));
  connect(del1, &QAction::triggered, this, &TfmMain::del1Click);

  pmTray = new QMenu(this);
  pmTray->setObjectName(QStringLiteral("pmTray"));
  miShow = addActionItem(pmTray, "miShow", acShow);
  QFont bold = miShow->font();
  bold.setBold(true);
  miShow->setFont(bold);
  pmTray->setDefaultAction(miShow);
  miHide = addActionItem(pmTray, "miHide", acHide);
  N5 = addSeparator(pmTray, "N5");
  miDoRefresh = addActionItem(pmTray, "miDoRefresh", acRefresh);
  N8 = addSeparator(pmTray, "N8");
  miClose = addActionItem(pmTray, "miClose", acExit);
}

void TfmMain::makeTrayIcon() {
  // By its name in the icon theme as well, so that a StatusNotifierItem host draws it
  // crisp at any size; the picture of its own where the theme lacks it.
  rxTray = new QSystemTrayIcon(QIcon::fromTheme(QStringLiteral(VARNEL_APP_ID),
                                                resourceIcon(QStringLiteral(":/app/tray.png"))),
                               this);
  rxTray->setObjectName(QStringLiteral("rxTray"));
  rxTray->setToolTip(QString());
  rxTray->setContextMenu(pmTray);
  connect(rxTray, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // A StatusNotifierItem host's click is what a double-click is on an XEmbed tray,
            // where a single click does nothing.
            const bool open = reason == QSystemTrayIcon::DoubleClick ||
                              (reason == QSystemTrayIcon::Trigger && isStatusNotifierItem(*rxTray));
            if (!open) return;
            // A double-click picks the menu's default item; only without one does it show.
            QAction* item = pmTray->defaultAction();
            if (item != nullptr && item->isEnabled()) {
              item->trigger();
            } else {
              acShowExecute();
            }
          });
}

// Puts the loaded settings into the controls and then starts the first refresh. The refresh comes
// last because it lets events through, and the user should meet the chosen skin and options by
// then. A skin name that is not built in gives the plain look but stays the active name, so
// BeforeDestruction hands it back unchanged.
void TfmMain::AfterConstruction() {
  tabOptions->cbAutoRun->setChecked(settings_.AutoRun);
  tabOptions->cbStartMinimized->setChecked(settings_.StartMinimized);
  sSkinManager1->setActiveSkin(QString::fromStdString(settings_.SkinName));
  tabOptions->cbAutoMode->setChecked(settings_.AutoMode);
  acRefresh->trigger();
}

void TfmMain::BeforeDestruction() {
  hide();
  if (rxTray != nullptr) rxTray->hide();
  settings_.AutoRun = tabOptions->cbAutoRun->isChecked();
  settings_.StartMinimized = tabOptions->cbStartMinimized->isChecked();
  settings_.SkinName = sSkinManager1->activeSkinName().toStdString();
  settings_.AutoMode = tabOptions->cbAutoMode->isChecked();

  // Each step is reported on its own, so that a failure leaves the others to run. A
  // settings file that could not be read tells nothing of the user's wish: the entry stays.
  if (services_.writeAutostart && !settings_.loadFailure()) {
    try {
      services_.writeAutostart(settings_.AutoRun);
    } catch (const VarnelError& error) {
      reportError(error);
    }
  }
  saveVisibleTables(tables_, stateFileExists,
                    [this](const VarnelError& error) { reportError(error); });
}

void TfmMain::saveAfterUserChange(ReleaseTable& table) {
  // At once, so that neither the next refresh (which loads the file again) nor a crash
  // takes the change back.
  try {
    saveVisibleTable(table, stateFileOf(tables_, table), stateFileExists);
  } catch (const VarnelError& error) {
    reportError(error);
  }
}

// Runs a refresh, or asks for another when one is under way. If the automatic timer fires while
// the page is being read, running() is true, so the inner call neither locks nor unlocks the
// tables and leaves a waiting close alone. Unlocking there would open the tables to changes in the
// middle of the outer run.
void TfmMain::acRefreshExecute() {
  // A request from inside a running refresh is only deferred (by the Refresher); the outer
  // call locks the tables until the whole run has ended, but for the reads.
  const bool outermost = !refresher_->running();
  if (outermost) setTablesLocked(true);
  refresher_->request();
  if (outermost) setTablesLocked(false);
  // A close that waited at the gate is carried out now that the refresh has ended.
  if (closeWanted_ && !refresher_->running()) {
    // Cleared before close, so that the wish is used up once. No refresh runs now, so closeEvent
    // passes the gate and accepts.
    closeWanted_ = false;
    close();
  }
}

void TfmMain::acMinToTrayExecute() { hideToTray(); }

void TfmMain::acHelpExecute() { showHelpWindow(this); }

void TfmMain::acAboutExecute() { openUrl(QUrl(QString::fromUtf8(kHomePage))); }

void TfmMain::acShowExecute() {
  trayWanted_ = false;
  // Also a window that waits on the task bar for a tray.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  if (rxTray != nullptr) rxTray->hide();
}

void TfmMain::acHideExecute() { hideToTray(); }

std::function<bool()> TfmMain::trayAvailable;

bool TfmMain::trayShowable() {
  // Watched from the first time the window is to go there; until then the program spends
  // nothing on trays.
  if (trayWatcher_ == nullptr) {
    trayWatcher_ = new TrayWatcher(this);
    connect(trayWatcher_, &TrayWatcher::changed, this, &TfmMain::trayHostChanged);
  }
  if (trayAvailable) return trayAvailable();
  // Once the icon exists, Qt's own check knows the kind of tray that icon uses.
  return rxTray != nullptr ? QSystemTrayIcon::isSystemTrayAvailable() : trayWatcher_->present();
}

void TfmMain::hideToTray() {
  trayWanted_ = true;
  // A desktop without a notification area would leave no way back to a hidden window:
  // there the window waits on the task bar until one comes (trayHostChanged).
  if (!trayShowable()) {
    showMinimized();
    return;
  }
  moveIntoTray();
}

void TfmMain::moveIntoTray() {
  if (rxTray == nullptr) makeTrayIcon();
  rxTray->show();
  // Still minimised when it waited on the task bar: acShowExecute restores it (leaving the
  // state here would map the window on X11).
  hide();
}

void TfmMain::trayHostChanged() {
  if (!trayWanted_) return;
  const bool there = trayShowable();
  if (there && isVisible()) {
    moveIntoTray();
  } else if (!there && !isVisible()) {
    if (rxTray != nullptr) rxTray->hide();
    showMinimized();
  }
}

void TfmMain::acExitExecute() { close(); }

void TfmMain::setTablesLocked(bool locked) {
  for (ReleaseTableModel* model : {TL77Model, TLReglamentModel, TL81Model}) {
    model->setLocked(locked);
  }
}

std::unique_ptr<ReleasePage> TfmMain::readPage() {
  if (!services_.makeParser) return std::make_unique<FetchedPage>();
  // The tables are the user's while the page is read; the comparison that follows works on
  // them as they are then, and locks them again.
  setTablesLocked(false);
  struct Relock {
    TfmMain* window;
    // Runs after makeParser's result is ready, and also when it throws, so control goes back to
    // the Refresher with the tables locked again.
    ~Relock() { window->setTablesLocked(true); }
  } relock{this};
  return services_.makeParser();
}

// Asks the page read and the notifier to stop but does not wait for them. The refresh is over when
// its request call in acRefreshExecute returns, and that is where a waiting close is carried out.
void TfmMain::cancelRefresh() {
  if (services_.cancelRead) services_.cancelRead();
  notifier_.cancel();
}

// True when no refresh runs and the caller may go on. Otherwise the caller must give up: with
// Refuse nothing else happens, as for a row deletion, while EndRefreshFirst notes the close in
// closeWanted_ and cancels the refresh. The note is set before the cancelling, so it is in place
// however soon the refresh ends.
bool TfmMain::passRefreshGate(WhileRefreshing rule) {
  if (!refresher_->running()) return true;
  if (rule == WhileRefreshing::EndRefreshFirst) {
    closeWanted_ = true;
    cancelRefresh();
  }
  return false;
}

void TfmMain::del1Click() {
  if (!passRefreshGate(WhileRefreshing::Refuse)) return;
  // Always the 7.7 table, whichever table the menu was opened on.
  const QModelIndex current = TL77->currentIndex();
  if (!current.isValid()) return;
  // The view shows the model directly, with no sorting proxy between, so its row number serves as
  // the table's index. A valid index has a row of 0 or more, which keeps the cast in range.
  tables_.TL77.removeRow(static_cast<std::size_t>(current.row()));
  saveAfterUserChange(tables_.TL77);
}

void TfmMain::timHideTimer() {
  // The value loaded at start: the check box reaches the settings only at exit.
  if (settings_.StartMinimized) acHideExecute();
  // Makes this a single run, although the timer itself repeats. When showEvent queued the call,
  // the timer has been stopped already.
  timHide->stop();
}

void TfmMain::tmAutoRefreshTimer() { acRefresh->trigger(); }

// Follows each show made by the program, not just the first. Without saved tables it asks for a
// refresh; if one is running already, the Refresher defers this request.
void TfmMain::FormShow() {
  if (!hasSavedTables(stateFileExists)) acRefresh->trigger();
}

// Gives the middle panel its height back after the first bar moved. Say the panels have 130, 130
// and 150 pixels and the user drags the bar down by 40: QSplitter makes it 170, 90 and 150. The
// total is 410 and the kept height 130, so last becomes 410 - 170 - 130 = 110, first stays 170,
// and the sizes are set to 170, 130 and 110.
void TfmMain::keepReglamentHeight() {
  // QSplitter trades height between the two neighbours of a bar; the first bar changes the
  // 7.7 table alone, and the 8.1 table below takes what is left.
  const QList<int> sizes = tablesSplitter->sizes();
  const int total = sizes[0] + sizes[1] + sizes[2];
  const int reglament = reglamentHeight_;
  // The 8.1 panel does not go below its least height; past that point the 7.7 panel gives way.
  // With a total of 410, the bar at 250 and a least height of 43, the rest of 30 is raised to 43
  // and first falls to 410 - 130 - 43 = 237.
  const int last = std::max(total - sizes[0] - reglament, Panel3->minimumSizeHint().height());
  const int first = std::max(total - reglament - last, 0);
  if (sizes[1] != reglament || sizes[0] != first) {
    // setSizes does not emit splitterMoved, so the handler that called this is not entered again.
    tablesSplitter->setSizes({first, reglament, total - first - reglament});
  }
}

void TfmMain::sSplitter1Moved() {
  TLReglament->viewport()->update();
  pnReglamentCaption->update();
}

// The label's text is used as the address, so it has to stay a bare host name.
void TfmMain::Label2Click() { openUrl(QUrl(QStringLiteral("http://") + Label2->text())); }

void TfmMain::Label3Click() { openUrl(QUrl(QStringLiteral("http://") + Label3->text())); }

void TfmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A restore from the task bar is the window system's show, not the program's.
  if (event->spontaneous()) return;
  // Done once, so that a window the user has moved comes back from the tray where it was.
  if (!centredOnce_) {
    centredOnce_ = true;
    centreOnPrimaryScreen(*this);
  }
  const bool firstShow = !shownOnce_;
  shownOnce_ = true;
  // Both run once the show is complete: a refresh lets events through, and a hide
  // inside the show would be undone by the show itself.
  QMetaObject::invokeMethod(this, &TfmMain::FormShow, Qt::QueuedConnection);
  if (firstShow && timHideDue_) {
    timHideDue_ = false;
    QMetaObject::invokeMethod(this, &TfmMain::timHideTimer, Qt::QueuedConnection);
  }
}

void TfmMain::closeEvent(QCloseEvent* event) {
  // Every way of ending comes here: the exit commands, the caption's close, and a quit.
  if (!passRefreshGate(WhileRefreshing::EndRefreshFirst)) {
    // The window stays open for now; acRefreshExecute calls close again when the refresh has
    // ended, and that second attempt gets through.
    event->ignore();
    return;
  }
  event->accept();
  QCoreApplication::quit();
}

void TfmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The user took the waiting window back from the task bar: it stays.
  if (event->type() == QEvent::WindowStateChange && trayWanted_ && isVisible() && !isMinimized()) {
    trayWanted_ = false;
  }
}

// The one place where the window's errors go: to the onError service when there is one, otherwise
// to the log as a warning. The callers carry on afterwards.
void TfmMain::reportError(const std::exception& error) {
  if (services_.onError) {
    services_.onError(error);
  } else {
    qWarning("%s", error.what());
  }
}

}  // namespace varnel
