/*
 * Keeps a registry of dialog templates by id and builds Dialog windows from them.
 * CreateFromTemplate makes one generic control per template entry, then runs DoDataExchange and
 * OnInitDialog; TearDown undoes this. DoModal runs a nested event loop that EndDialog exits with
 * the result code, while Create shows a modeless dialog that DestroyWindow ends. SubclassDlgItem
 * swaps a generic placeholder for a program-owned control and keeps its id, look, position and
 * order. Enter, Escape and the window manager's close request end the dialog through OnOK or
 * OnCancel unless the window has a key filter; WM_CLOSE always cancels.
 */
#include "platform/Dialog.h"
#include "platform/Controls.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>
#include <map>
#include <mutex>

namespace platform {

namespace {
// The mutex guards the map, so templates can be registered and looked up from any thread.
std::mutex g_tplMutex;
std::map<int, const DialogTemplate*>& Templates()
{
    // Being function-local, the map exists before the first registration whatever the order of
    // static initialisation.
    static std::map<int, const DialogTemplate*> t;
    return t;
}
// Skinned windows have no frame of the system's; a template with WS_CAPTION
// asks for an ordinary captioned window.
Qt::WindowFlags TopLevelFlags(const DialogTemplate* tpl, bool owned)
{
    Qt::WindowFlags f = owned ? Qt::Dialog : Qt::Window;
    if (tpl && (tpl->exStyle & WS_EX_TOOLWINDOW))
        f = Qt::Tool;
    if (tpl && (tpl->style & WS_CAPTION) == WS_CAPTION)
        return f | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return f | Qt::FramelessWindowHint;
}
} // namespace

void RegisterDialogTemplate(const DialogTemplate* tpl)
{
    if (!tpl)
        return;
    std::lock_guard<std::mutex> lock(g_tplMutex);
    // Only the pointer is stored, so the template must outlive its use. Registering a second
    // template with the same id replaces the first.
    Templates()[tpl->id] = tpl;
}

const DialogTemplate* FindDialogTemplate(int id)
{
    std::lock_guard<std::mutex> lock(g_tplMutex);
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : it->second;
}

Dialog::Dialog(const DialogTemplate* tpl, QWidget* parent) : Window(parent), m_tpl(tpl)
{
    // Until created the object is not a window: keep it out of sight.
    if (parent)
        setParent(parent, (tpl && (tpl->style & WS_CHILD)) ? Qt::WindowFlags(Qt::Widget) : TopLevelFlags(tpl, false));
    // The object stays hidden until Create or DoModal makes it a window. With a parent, it is
    // first given top-level flags unless its template has WS_CHILD.
    setVisible(false);
    Font f;
    // Every dialog starts with an 8-point Arial font, which SubclassDlgItem passes on to controls
    // that have no font of their own.
    f.CreatePointFont(8, FW_NORMAL, QStringLiteral("Arial"));
    SetWindowFont(f);
}

Dialog::Dialog(int templateId, QWidget* parent) : Dialog(FindDialogTemplate(templateId), parent) {}

Dialog::~Dialog()
{
    // Destroying the dialog while its modal loop runs ends that loop with IDCANCEL. DoModal then
    // finds its QPointer cleared and returns without touching the destroyed object.
    if (m_loop)
        m_loop->exit(IDCANCEL);
}

bool Dialog::CreateFromTemplate(QWidget* parent, bool modal)
{
    // Creating again first removes the controls and timers of the previous creation.
    if (IsCreated())
        TearDown();
    // A modal dialog is always top-level, even when its template has WS_CHILD.
    bool child = !modal && m_tpl && (m_tpl->style & WS_CHILD);
    if (child)
        setParent(parent, Qt::Widget);
    else
        setParent(parent, TopLevelFlags(m_tpl, parent != nullptr));
    // These are cleared before OnInitDialog, which may itself call EndDialog.
    m_ended = false;
    m_result = 0;
    if (m_tpl) {
        ModifyStyle(0, m_tpl->style);
        resize(m_tpl->cx, m_tpl->cy);
        SetWindowText(QString::fromUtf8(m_tpl->caption));
        for (const ControlTemplate& ct : m_tpl->controls) {
            Window* w = CreateTemplateControl(ct, this);
            m_controls.push_back(w);
            // m_controls owns the placeholders until they are subclassed. m_order keeps every
            // control in template order through QPointer, so deleted entries read as null.
            m_order.emplace_back(w);
        }
    }
    SetCreated(true);
    DoDataExchange();
    bool focusFirst = OnInitDialog();
    // Focus goes to the first visible, enabled and focusable control in template order, unless
    // OnInitDialog returned false or has already ended the dialog.
    if (focusFirst && !m_ended) {
        for (Window* w : m_controls) {
            if (w && w->isVisibleTo(this) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus();
                break;
            }
        }
    }
    return true;
}

void Dialog::TearDown()
{
    // OnDestroy runs first, while the controls still exist.
    OnDestroy();
    for (auto& [id, qtId] : m_timers)
        killTimer(qtId);
    m_timers.clear();
    for (Window* w : m_controls)
        delete w; // placeholders only: subclassed members were taken out of the list
    m_controls.clear();
    m_order.clear();
    // Member controls stay objects of the dialog but stop being windows.
    for (QObject* o : children()) {
        if (auto* w = qobject_cast<Window*>(o)) {
            w->hide();
            w->SetCreated(false);
        }
    }
    SetCreated(false);
}

int Dialog::DoModal()
{
    QWidget* parent = parentWidget();
    CreateFromTemplate(parent, true);
    // If OnInitDialog already ended the dialog, no window is shown and the result comes back at
    // once.
    if (!m_ended) {
        setWindowModality(Qt::ApplicationModal);
        show();
        raise();
        activateWindow();
        QEventLoop loop;
        m_loop = &loop;
        QPointer<Dialog> self(this);
        // exec returns the code given to exit, by EndDialog or by the destructor.
        loop.exec(QEventLoop::DialogExec);
        if (!self)
            return IDCANCEL;
        m_loop = nullptr;
    }
    hide();
    setWindowModality(Qt::NonModal);
    TearDown();
    return m_result;
}

void Dialog::EndDialog(int code)
{
    m_result = code;
    m_ended = true;
    // A modeless dialog is only hidden here; its controls remain until DestroyWindow.
    if (m_loop)
        m_loop->exit(code);
    else
        hide();
}

bool Dialog::Create(QWidget* parent)
{
    CreateFromTemplate(parent, false);
    // A template without WS_VISIBLE creates the dialog hidden.
    if (!m_ended && (!m_tpl || (m_tpl->style & WS_VISIBLE)))
        show();
    return true;
}

bool Dialog::DestroyWindow()
{
    if (!IsCreated())
        return false;
    hide();
    TearDown();
    // With auto-delete set, the object deletes itself later from the event loop.
    PostNcDestroy();
    return true;
}

bool Dialog::SubclassDlgItem(int id, Window* control)
{
    if (!control)
        return false;
    Window* placeholder = nullptr;
    size_t index = 0;
    for (; index < m_controls.size(); ++index) {
        if (m_controls[index] && m_controls[index]->GetDlgCtrlID() == id) {
            placeholder = m_controls[index];
            break;
        }
    }
    if (!placeholder)
        return false;
    // The member control takes over the placeholder's id, style, text, geometry, enabled state and
    // visibility. Stacking it under the placeholder and placing it after it in the tab order
    // leaves it in the placeholder's place once the placeholder is deleted.
    control->setParent(this);
    control->SetDlgCtrlID(id);
    control->m_style = placeholder->m_style;
    control->SetWindowText(placeholder->GetWindowText());
    if (HasWindowFont() && !control->HasWindowFont())
        control->SetWindowFont(m_font);
    control->setGeometry(placeholder->geometry());
    control->stackUnder(placeholder);
    control->setEnabled(placeholder->isEnabled());
    control->SetCreated(true);
    // PreSubclassWindow runs with the style already copied, so it can act on that style before the
    // control is shown.
    control->PreSubclassWindow();
    control->setVisible(!placeholder->isHidden());
    QWidget::setTabOrder(placeholder, control);
    for (QPointer<Window>& entry : m_order) {
        if (entry == placeholder)
            entry = control;
    }
    delete placeholder;
    // Removing the entry from m_controls keeps TearDown from deleting the member control, which
    // TearDown only hides.
    m_controls.erase(m_controls.begin() + long(index));
    return true;
}

std::vector<Window*> Dialog::GetDlgItems() const
{
    std::vector<Window*> items;
    for (const QPointer<Window>& w : m_order) {
        if (w && w->parentWidget() == this)
            items.push_back(w);
    }
    // Template-order controls come first; other Window children are appended unless they are
    // already among them.
    const size_t fromTemplate = items.size();
    for (Window* w : Window::GetDlgItems()) {
        if (std::find(items.begin(), items.begin() + long(fromTemplate), w) == items.begin() + long(fromTemplate))
            items.push_back(w);
    }
    return items;
}

bool Dialog::OnInitDialog() { return true; }
void Dialog::DoDataExchange() {}
void Dialog::OnOK() { EndDialog(IDOK); }
void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::PostNcDestroy()
{
    if (m_autoDelete)
        deleteLater();
}

LRESULT Dialog::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // WM_CLOSE cancels the dialog and is not passed on to the base handler.
    if (msg == WM_CLOSE) {
        OnCancel();
        return 0;
    }
    return Window::OnMessage(msg, w, l);
}

void Dialog::OnCommand(int id, int code)
{
    // Only clicks of the IDOK and IDCANCEL buttons end the dialog; other ids are left to
    // subclasses.
    if (code != BN_CLICKED)
        return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void Dialog::keyPressEvent(QKeyEvent* e)
{
    unsigned vk = VirtualKeyFromQt(e->key(), e->modifiers());
    bool sysKey = (e->modifiers() & Qt::AltModifier) != 0;
    if (FilterKey(vk, sysKey) || OnKeyDown(vk, sysKey)) {
        e->accept();
        return;
    }
    if (!sysKey && (vk == VK_RETURN || vk == VK_ESCAPE)) {
        // The filter keeps Enter and Escape away from the dialog's own handling.
        if (!HasKeyFilter()) {
            if (vk == VK_RETURN)
                OnOK();
            else
                OnCancel();
        }
        e->accept();
        return;
    }
    // Unhandled keys are ignored so that Qt passes them on to the parent widget.
    e->ignore();
}

void Dialog::closeEvent(QCloseEvent* e)
{
    // The layer ends dialogs by EndDialog/DestroyWindow, never by closing, so a
    // close request comes from the window manager (Alt+F4, its close button):
    // Cancel, except on filtered windows, which swallow it.
    e->ignore();
    if (!HasKeyFilter())
        OnCancel();
}

} // namespace platform
