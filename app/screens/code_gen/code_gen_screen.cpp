/*
 * Lets the user describe an app or pick a pre-made one, and has the AI service generate it for the
 * named project. The constructor builds the page, then queues three reads that fill the greeting,
 * the credits badge and the template strip as each one returns. The Generate button and a
 * template's "Use App" button both end in generate(), which checks the credits, raises the
 * overlay, awaits the service and moves on to the update route. The screen may close while a
 * coroutine is suspended, so each one holds a guarded pointer and tests before it touches a
 * member.
 */
#include "screens/code_gen/code_gen_screen.h"

#include "ai/ai_code_service.h"
#include "backend/account_service.h"
#include "backend/usage_service.h"
#include "core/errors.h"
#include "screens/code_gen/template_card.h"
#include "screens/widgets/blocking_overlay.h"
#include "screens/widgets/busy_indicator.h"
#include "screens/widgets/mounted.h"
#include "screens/widgets/network_image.h"
#include "screens/widgets/screen_dialog.h"
#include "screens/widgets/screen_style.h"
#include "screens/workspace/no_credits_dialog.h"
#include "shell/navigator.h"
#include "shell/notice.h"
#include "shell/routes.h"
#include "shell/theme.h"
#include "toolchain/operation_control.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// "OR" between two lines.
QWidget *buildOrRow()
{
    auto *orRow = new QHBoxLayout;
    orRow->setSpacing(16);
    // Both rules carry the same stretch, so they share the spare width evenly and the word stays
    // in the middle.
    orRow->addWidget(ScreenStyle::horizontalRule(), 1);
    orRow->addWidget(ScreenStyle::plainLabel(QStringLiteral("OR"), QStringLiteral("orLabel")));
    orRow->addWidget(ScreenStyle::horizontalRule(), 1);
    auto *orHolder = new QWidget;
    orHolder->setObjectName(QStringLiteral("orRow"));
    orHolder->setLayout(orRow);
    return orHolder;
}

// What the busy overlay shows in its middle.
QWidget *buildBusyPanel()
{
    QFrame *panel = ScreenStyle::filledFrame(QStringLiteral("busyPanel"));
    panel->setFixedSize(200, 200);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 24, 12, 20);
    panelLayout->addWidget(new BusyIndicator(Theme::text, 44), 0, Qt::AlignHCenter);
    panelLayout->addSpacing(8);
    auto *processing = ScreenStyle::plainLabel(QStringLiteral("Processing your request..."),
                                               QStringLiteral("busyTitle"));
    processing->setAlignment(Qt::AlignCenter);
    processing->setWordWrap(true);
    panelLayout->addWidget(processing);
    auto *patience = ScreenStyle::plainLabel(QStringLiteral("This may take a few moments"),
                                             QStringLiteral("busyNote"));
    patience->setAlignment(Qt::AlignCenter);
    patience->setWordWrap(true);
    panelLayout->addWidget(patience);
    return panel;
}

} // namespace

CodeGenScreen::CodeGenScreen(const QString &projectName, QWidget *parent)
    : QWidget(parent), m_projectName(projectName), m_ai(std::make_shared<AiCodeService>())
{
    setObjectName(QStringLiteral("codeGenScreen"));
    // A plain QWidget subclass does not paint a style sheet background by itself; this attribute
    // makes it do so.
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar());

    // Everything below the bar scrolls when the window is low.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 40, 24, 24);
    column->setSpacing(20);
    m_scroll = ScreenStyle::transparentScrollArea(page);
    layout->addWidget(m_scroll, 1);

    m_greeting = new QLabel;
    m_greeting->setObjectName(QStringLiteral("greeting"));
    // The text holds a name from the profile, so any markup in it has to appear as typed and not
    // be rendered.
    m_greeting->setTextFormat(Qt::PlainText);
    m_greeting->setAlignment(Qt::AlignCenter);
    m_greeting->setWordWrap(true);
    m_greeting->setFont(themeFont(ThemeFont::Poppins, 34, QFont::Bold));
    column->addWidget(m_greeting);
    auto *question = ScreenStyle::plainLabel(QStringLiteral("How would you like your app to look?"),
                                             QStringLiteral("question"));
    question->setAlignment(Qt::AlignCenter);
    column->addWidget(question);
    column->addSpacing(8);
    column->addWidget(buildRequestCard(), 0, Qt::AlignHCenter);
    column->addWidget(buildOrRow());
    column->addWidget(buildTemplatesSection(), 0, Qt::AlignHCenter);
    column->addWidget(buildStatusBox(), 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_overlay = new BlockingOverlay(Theme::dialogScrim, buildBusyPanel(), this);

    // A name that is no folder of the projects root leaves the service unbound; Generate then
    // reports "No project selected".
    try {
        m_ai->setProject(m_projectName);
    } catch (const Failure &) {
    }
    // Shows a complete page before any read has returned. These calls use widgets that the build
    // functions create, so they must stay below all of them.
    m_greeting->setText(greeting());
    m_creditsBadge->setText(creditsText());
    updateDescriptionHeight();
    showTemplates();
    // Puts the busy page up at once; with no cards yet, showTemplates() would otherwise settle on
    // "No App available" until the read returns.
    setTemplatesLoading(true);
    // The three reads start together once the screen is in its window.
    QTimer::singleShot(0, this, [this] {
        fetchProfile();
        fetchCredits();
        fetchTemplates();
    });
}

QWidget *CodeGenScreen::buildTitleBar()
{
    QFrame *bar = ScreenStyle::filledFrame(QStringLiteral("codeGenBar"));
    bar->setFixedHeight(60);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 20, 0);
    barLayout->setSpacing(8);
    auto *back = new QPushButton;
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(materialIcon(QStringLiteral("arrow_back")));
    back->setIconSize(QSize(24, 24));
    back->setToolTip(QStringLiteral("Back"));
    back->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(back, ScreenStyle::ButtonRole::Icon);
    barLayout->addWidget(back);
    auto *title = new QLabel(QStringLiteral("Quelvo (Beta)"));
    title->setFont(themeFont(ThemeFont::Poppins, 20, QFont::Bold));
    title->setObjectName(QStringLiteral("codeGenTitle"));
    barLayout->addWidget(title);
    barLayout->addWidget(ScreenStyle::plainLabel(QStringLiteral(" \u2022 AI App Generator"),
                                                 QStringLiteral("codeGenSubtitle")));
    barLayout->addStretch(1);
    // Which project the app is generated into.
    auto *project = ScreenStyle::plainLabel(QStringLiteral("Project: ") + m_projectName,
                                            QStringLiteral("codeGenProject"));
    project->setTextFormat(Qt::PlainText);
    barLayout->addWidget(project);
    barLayout->addSpacing(12);
    m_creditsBadge = new QLabel;
    m_creditsBadge->setObjectName(QStringLiteral("creditsBadge"));
    m_creditsBadge->setTextFormat(Qt::PlainText);
    m_creditsBadge->setFixedHeight(28);
    barLayout->addWidget(m_creditsBadge);

    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    return bar;
}

QWidget *CodeGenScreen::buildRequestCard()
{
    m_requestCard = new QFrame;
    m_requestCard->setObjectName(QStringLiteral("requestCard"));
    m_requestCard->setAttribute(Qt::WA_StyledBackground);
    m_requestCard->setProperty("focused", false);
    auto *card = new QVBoxLayout(m_requestCard);
    card->setContentsMargins(20, 16, 20, 14);
    card->setSpacing(12);

    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(
        QStringLiteral("Describe your app (e.g., A todo list app with a blue theme)"));
    m_description->setFrameShape(QFrame::NoFrame);
    // Without this, Tab would type a tab character into the text and the keyboard could not move
    // on to the next control.
    m_description->setTabChangesFocus(true);
    // The request card's border shows the focus (style sheet, "focused").
    m_description->setProperty("drawsOwnFocusRing", true);
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScreenStyle::dimPlaceholder(m_description);
    m_description->installEventFilter(this);
    card->addWidget(m_description);
    card->addWidget(ScreenStyle::horizontalRule());

    auto *actions = new QHBoxLayout;
    m_target = new QComboBox;
    m_target->setObjectName(QStringLiteral("targetSelector"));
    m_target->addItem(materialIcon(QStringLiteral("android")), QStringLiteral("Android APK"),
                      QStringLiteral("apk"));
    m_target->addItem(materialIcon(QStringLiteral("language")), QStringLiteral("Web"),
                      QStringLiteral("web"));
    m_target->addItem(materialIcon(QStringLiteral("desktop_windows")), QStringLiteral("Windows"),
                      QStringLiteral("windows"));
    actions->addWidget(m_target);
    actions->addStretch(1);
    m_generate = new QPushButton(materialIcon(QStringLiteral("auto_awesome"), Theme::darkText),
                                 QStringLiteral("Generate"));
    m_generate->setObjectName(QStringLiteral("generateButton"));
    m_generate->setCursor(Qt::PointingHandCursor);
    actions->addWidget(m_generate);
    card->addLayout(actions);

    connect(m_target, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_buildTarget = m_target->itemData(index).toString(); });
    connect(m_generate, &QPushButton::clicked, this,
            [this] { generate(m_description->toPlainText()); });
    connect(m_description, &QPlainTextEdit::textChanged, this,
            &CodeGenScreen::updateDescriptionHeight);
    return m_requestCard;
}

QWidget *CodeGenScreen::buildTemplatesSection()
{
    m_templatesSection = new QWidget;
    auto *section = new QVBoxLayout(m_templatesSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(12);

    auto *sectionHeader = new QHBoxLayout;
    auto *sectionTitle = ScreenStyle::plainLabel(QStringLiteral("Choose from Pre made Apps"),
                                                 QStringLiteral("templatesTitle"));
    sectionTitle->setFont(themeFont(ThemeFont::Poppins, 20, QFont::Bold));
    sectionHeader->addWidget(sectionTitle);
    sectionHeader->addStretch(1);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("templateSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search App"));
    m_search->addAction(materialIcon(QStringLiteral("search"), Theme::secondaryText),
                        QLineEdit::LeadingPosition);
    m_search->setFixedWidth(240);
    ScreenStyle::dimPlaceholder(m_search);
    sectionHeader->addWidget(m_search);
    section->addLayout(sectionHeader);

    // Loading, the cards, or "No App available".
    m_strip = new QStackedWidget;
    // The order in which the pages are added fixes the numbers showTemplates() uses: 0 for
    // loading, 1 for the cards, 2 for the empty notice. A new page belongs at the end, or those
    // numbers must change with it.
    m_strip->setObjectName(QStringLiteral("templateStrip"));
    m_strip->setFixedHeight(150);
    auto *loadingPage = new QWidget;
    (new QVBoxLayout(loadingPage))
        ->addWidget(new BusyIndicator(Theme::accent, 36), 0, Qt::AlignCenter);
    m_strip->addWidget(loadingPage);
    auto *cards = new QWidget;
    m_cardsRow = new QHBoxLayout(cards);
    m_cardsRow->setContentsMargins(0, 0, 0, 0);
    m_cardsRow->setSpacing(12);
    // The stretch takes up the spare width, so a few cards stand together at the left.
    // rebuildCards() counts on it being the last item and inserts in front of it.
    m_cardsRow->addStretch(1);
    auto *cardsScroll = ScreenStyle::transparentScrollArea(cards);
    cardsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->addWidget(cardsScroll);
    auto *nothing =
        ScreenStyle::plainLabel(QStringLiteral("No App available"), QStringLiteral("noTemplates"));
    nothing->setAlignment(Qt::AlignCenter);
    m_strip->addWidget(nothing);
    section->addWidget(m_strip);

    connect(m_search, &QLineEdit::textChanged, this, &CodeGenScreen::showTemplates);
    return m_templatesSection;
}

QWidget *CodeGenScreen::buildStatusBox()
{
    m_statusBox = new QLabel;
    m_statusBox->setObjectName(QStringLiteral("statusBox"));
    m_statusBox->setTextFormat(Qt::PlainText);
    m_statusBox->setWordWrap(true);
    m_statusBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays out of the layout until setStatus() brings a text that is not empty; an empty one
    // hides it again.
    m_statusBox->hide();
    return m_statusBox;
}

CodeGenScreen::~CodeGenScreen() = default;

QString CodeGenScreen::projectFolder() const
{
    return m_ai->projectFolder();
}

QString CodeGenScreen::greeting() const
{
    // A missing name and an empty one are treated alike: both give "Hey there, ", while "Ada"
    // gives "Hey Ada, ".
    const QString name = m_profile.fullName.value_or(QString());
    return QStringLiteral("Hey %1, ").arg(name.isEmpty() ? QStringLiteral("there") : name);
}

QString CodeGenScreen::creditsText() const
{
    return QStringLiteral("Credits: %1").arg(m_credits);
}

QCoro::Task<> CodeGenScreen::fetchProfile()
{
    QPointer<CodeGenScreen> self(this);
    AccountService account;
    const ForScreen<std::optional<Row>> row =
        co_await awaitForScreen(self, account.fetchProfile(QStringLiteral("full_name")),
                                QStringLiteral("Error fetching profile: "));
    // Two optionals lie inside each other: the outer one tells whether the wait brought a result
    // for this screen, the inner one whether there was a profile row. If either is empty, the
    // greeting keeps the text it has.
    if (row && *row) {
        m_profile = UserProfile::fromRow(**row);
        m_greeting->setText(greeting());
    }
    // An empty result does not tell whether the screen is gone, so the pointer is tested by
    // itself. Listeners thus hear that this read has ended even when it brought no row.
    if (self)
        Q_EMIT openingReadFinished(QStringLiteral("profile"));
}

QCoro::Task<> CodeGenScreen::fetchCredits()
{
    QPointer<CodeGenScreen> self(this);
    UsageService usage;
    const ForScreen<qint64> credits = co_await awaitForScreen(
        self, usage.creditsLeft(), QStringLiteral("Error fetching credits: "));
    // Without a value the badge keeps its number and no signal goes out. The lines below use
    // members with no further test, so they depend on a value being there only while the screen
    // is.
    if (!credits)
        co_return;
    m_credits = *credits;
    m_creditsBadge->setText(creditsText());
    Q_EMIT openingReadFinished(QStringLiteral("credits"));
}

QCoro::Task<> CodeGenScreen::fetchTemplates()
{
    QPointer<CodeGenScreen> self(this);
    setTemplatesLoading(true);
    ForScreen<QList<AppTemplate>> templates = co_await awaitForScreen(
        self, AppTemplate::fetchAll(), QStringLiteral("Error fetching Pre made Apps: "),
        NoticeKind::Plain);
    // Tested apart from the result, because the two cases differ: a screen that is gone must not
    // be touched, while a read that failed must still take the busy page down.
    if (!isMounted(self))
        co_return;
    if (templates) {
        m_templates = std::move(*templates);
        rebuildCards();
    }
    // Has to follow rebuildCards(). That function calls showTemplates() too, but with the loading
    // flag still set the call changes nothing; clearing the flag here is what picks the final
    // page. After a failed read the cards are as they were, so an empty strip turns to "No App
    // available".
    setTemplatesLoading(false);
    Q_EMIT openingReadFinished(QStringLiteral("templates"));
}

QList<AppTemplate> CodeGenScreen::visibleTemplates() const
{
    return filterTemplates(m_templates, m_search->text());
}

void CodeGenScreen::setTemplatesLoading(bool loading)
{
    m_templatesLoading = loading;
    showTemplates();
}

void CodeGenScreen::rebuildCards()
{
    for (TemplateCard *card : std::as_const(m_cards)) {
        // deleteLater() keeps the old cards alive until the event loop gets to them, so they leave
        // the row and are hidden now. Otherwise they could show beside the new ones for a moment.
        m_cardsRow->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    for (const AppTemplate &appTemplate : std::as_const(m_templates)) {
        auto *card = new TemplateCard(appTemplate);
        // The card is both the sender and the captured pointer. The connection ends when the card
        // is destroyed, so the lambda cannot run with a dangling pointer.
        connect(card, &TemplateCard::clicked, this,
                [this, card] { openTemplateDetails(card->appTemplate()); });
        // The list's size is the number of cards already placed, which is the index just before
        // the stretch. With two cards in the row the third goes to index 2 and the stretch moves
        // to 3.
        m_cardsRow->insertWidget(int(m_cards.size()), card);
        m_cards.append(card);
    }
    showTemplates();
}

void CodeGenScreen::showTemplates()
{
    // The cards are left as they are while loading. Text typed into the search meanwhile is not
    // lost, since the query is read afresh when setTemplatesLoading(false) calls this again.
    if (m_templatesLoading) {
        m_strip->setCurrentIndex(0);
        return;
    }
    // A search only shows and hides the cards there are: a card built again would load its
    // thumbnail again.
    const QString query = m_search->text();
    bool anyShown = false;
    for (TemplateCard *card : std::as_const(m_cards)) {
        const bool shown = card->appTemplate().matches(query);
        card->setHidden(!shown);
        anyShown = anyShown || shown;
    }
    // With three cards and a query that fits one, two are hidden and page 1 shows. When no card
    // fits, or there are no cards at all, anyShown stays false and page 2 shows.
    m_strip->setCurrentIndex(anyShown ? 1 : 2);
}

ScreenDialog *CodeGenScreen::openTemplateDetails(const AppTemplate &appTemplate)
{
    auto *dialog = new ScreenDialog(appTemplate.name.value_or(QStringLiteral("Pre made Apps")),
                                    ScreenDialog::Closing::Dismissible);
    dialog->setObjectName(QStringLiteral("templateDetailsDialog"));
    dialog->addCloseButton();
    // Nine tenths of the window, at most 500: a window 500 wide gives 450, one 1000 wide gives 500
    // and not 900.
    const int width = std::min(window()->width() * 9 / 10, 500);
    dialog->setFixedWidth(width);
    dialog->setMaximumHeight(600);
    if (appTemplate.thumbnail && !appTemplate.thumbnail->isEmpty()) {
        auto *image = new NetworkImage(NetworkImage::Fit::Cover);
        image->setObjectName(QStringLiteral("detailsThumbnail"));
        image->setFixedHeight(200);
        image->setUrl(QUrl(*appTemplate.thumbnail));
        dialog->body()->addWidget(image);
    }
    if (appTemplate.features) {
        auto *featuresTitle = new QLabel(QStringLiteral("Features:"));
        featuresTitle->setObjectName(QStringLiteral("detailsFeaturesTitle"));
        dialog->body()->addWidget(featuresTitle);
        auto *features = new QLabel(*appTemplate.features);
        features->setObjectName(QStringLiteral("detailsFeatures"));
        features->setTextFormat(Qt::PlainText);
        features->setWordWrap(true);
        features->setProperty("textRole", QStringLiteral("body"));
        auto *scroll = ScreenStyle::transparentScrollArea(features);
        scroll->setMaximumHeight(220);
        dialog->body()->addWidget(scroll);
    }
    connect(dialog->addButton(QStringLiteral("Cancel"), ScreenDialog::ButtonStyle::Text),
            &QPushButton::clicked, dialog, &QDialog::reject);
    // Copied because the button is pressed after this function has returned. The parameter is a
    // reference, and a rebuild of the cards could have removed the template behind it by then.
    const QString code = appTemplate.code.value_or(QString());
    connect(dialog->addButton(QStringLiteral("Use App"), ScreenDialog::ButtonStyle::Blue),
            &QPushButton::clicked, this, [this, dialog, code] {
                // The dialog closes first, so that it is out of the way before generate() raises
                // the overlay or opens the credits dialog over the screen.
                dialog->accept();
                generate(code);
            });
    dialog->openOver(this);
    return dialog;
}

// Runs one generation from the press to the final status. m_starting covers the credits query and
// m_busy the generation itself, and either one turns a new call away. The description is taken by
// value because it is read after a suspension, when the caller's string may be gone.
QCoro::Task<> CodeGenScreen::generate(QString description)
{
    if (m_busy || m_starting)
        co_return;
    QPointer<CodeGenScreen> self(this);
    // Between the press and the overlay a second press must not start a second generation.
    m_starting = true;
    UsageService usage;
    const ForScreen<bool> hasCredits = co_await awaitForScreen(
        self, usage.hasCredits(), QStringLiteral("Error fetching credits: "));
    // Cleared before any of the returns below, since a flag left set would block every later
    // press. On the way to setBusy(true) the coroutine does not suspend again, so no press can
    // slip in between the two flags.
    if (self)
        m_starting = false;
    if (!hasCredits)
        co_return;
    // Lack of credits can come up at two points: here, before the overlay is raised, and during
    // the run, when the service throws InsufficientCreditsFailure. Both open the same dialog.
    if (!*hasCredits) {
        NoCreditsDialog::showOver(this);
        Q_EMIT generationFinished();
        co_return;
    }

    setBusy(true);
    setStatus(QStringLiteral("Processing..."));
    // The service outlives the screen while its operation runs; closing the window ends it.
    const std::shared_ptr<AiCodeService> ai = m_ai;
    // Each run gets a control of its own, known to both the window and the service. It is
    // registered with the window first, because std::move leaves this pointer null.
    auto control = std::make_shared<OperationControl>();
    OperationControls::of(window()).add(control);
    ai->setControl(std::move(control));
    // The outcome is only noted in these locals while the service runs. The handlers must not
    // touch the screen, which may be gone when the answer comes; the test after them decides that.
    // The credits handler stands before the general one because the first handler that matches is
    // taken.
    bool succeeded = false;
    bool outOfCredits = false;
    QString failure;
    try {
        co_await ai->generateApp(description);
        succeeded = true;
    } catch (const InsufficientCreditsFailure &) {
        outOfCredits = true;
    } catch (const std::exception &error) {
        failure = errorString(error);
    }
    if (!isMounted(self))
        co_return;
    if (succeeded) {
        setStatus(QStringLiteral("Success"));
        // The coroutine goes on after this call and still uses the screen for setBusy(false) and
        // the signal. It relies on the replaced screen not being destroyed before the coroutine
        // returns.
        if (Navigator *navigator = Navigator::of(this))
            navigator->replaceNamed(Routes::update, m_projectName);
    } else if (outOfCredits) {
        NoCreditsDialog::showOver(this);
    } else {
        setStatus(QStringLiteral("Error: ") + failure);
    }
    setBusy(false);
    Q_EMIT generationFinished();
}

void CodeGenScreen::setBusy(bool busy)
{
    m_busy = busy;
    // The overlay takes the focus before the button goes, and gives it back after it returns.
    if (busy) {
        m_overlay->setActive(true);
        m_generate->hide();
    } else {
        m_generate->show();
        m_overlay->setActive(false);
    }
}

void CodeGenScreen::setStatus(const QString &status)
{
    m_status = status;
    m_statusBox->setText(status);
    m_statusBox->setVisible(!status.isEmpty());
    // The line sits under everything else; bring it into view once the layout has placed it.
    if (!status.isEmpty()) {
        QTimer::singleShot(0, this, [this] { m_scroll->ensureWidgetVisible(m_statusBox); });
    }
}

void CodeGenScreen::updateWidths()
{
    // Measured on the window and not on this widget. A window 700 wide gives 560, 630 and 560; one
    // 1200 wide reaches the limits of 800, 900 and 800.
    const int windowWidth = window()->width();
    m_requestCard->setFixedWidth(std::min(windowWidth * 8 / 10, 800));
    m_templatesSection->setFixedWidth(std::min(windowWidth * 9 / 10, 900));
    m_statusBox->setFixedWidth(std::min(windowWidth * 8 / 10, 800));
}

void CodeGenScreen::updateDescriptionHeight()
{
    // One to three lines high; more text scrolls inside. The font and the padding come from the
    // style sheet, which a field not yet shown has not had.
    m_description->ensurePolished();
    const QFontMetrics metrics(m_description->font());
    // For a QPlainTextEdit the document's height counts lines, wrapped ones included, and not
    // pixels. An empty text gives 1 and ten lines give 3.
    const int lines = std::clamp(int(m_description->document()->size().height()), 1, 3);
    const QMargins margins = m_description->contentsMargins();
    // Turns the line count into pixels and adds the document margin above and below, the widget's
    // own margins and 2 more. With 3 lines, a line spacing of 20, a document margin of 4 and no
    // widget margins that is 60 + 8 + 2 = 70.
    m_description->setFixedHeight(lines * metrics.lineSpacing() +
                                  int(m_description->document()->documentMargin() * 2) +
                                  margins.top() + margins.bottom() + 2);
}

void CodeGenScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The widths are fixed, so the layout does not adapt them to a new size; they have to be
    // worked out again on each resize.
    updateWidths();
}

// The focus goes to the text field inside the request card, and the card itself gets no event for
// it, so the screen watches the field. The filter only looks on: the base class call returns
// false, and the field still handles its focus events itself.
bool CodeGenScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_description &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        Theme::restyle(m_requestCard, "focused", event->type() == QEvent::FocusIn);
    }
    return QWidget::eventFilter(watched, event);
}
