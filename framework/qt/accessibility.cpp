#include "framework/qt/accessibility.hpp"

#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QPointer>
#include <optional>
#include <unordered_map>

#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::qt {
namespace {

struct RoleName {
    Role role;
    QAccessible::Role qt;
};

// One row per role; Qt 6.4 has no switch role, and a switch toggles as a
// check box does.
constexpr RoleName ROLES[] = {
    {Role::Button, QAccessible::Button},
    {Role::Slider, QAccessible::Slider},
    {Role::Tab, QAccessible::PageTab},
    {Role::TabList, QAccessible::PageTabList},
    {Role::Radio, QAccessible::RadioButton},
    {Role::Checkbox, QAccessible::CheckBox},
    {Role::Switch, QAccessible::CheckBox},
    {Role::Menu, QAccessible::PopupMenu},
    {Role::MenuItem, QAccessible::MenuItem},
    {Role::Group, QAccessible::Grouping},
    {Role::Dialog, QAccessible::Dialog},
    {Role::Alert, QAccessible::AlertMessage},
    {Role::TextInput, QAccessible::EditableText},
    {Role::Image, QAccessible::Graphic},
    {Role::StaticText, QAccessible::StaticText},
    {Role::List, QAccessible::List},
    {Role::ListItem, QAccessible::ListItem},
    {Role::Toolbar, QAccessible::ToolBar},
    {Role::ProgressBar, QAccessible::ProgressBar},
};

// A node across frames: its id path, and which of the nodes of that path
// it is (texts and elements without an id share their parent's path).
struct NodeKey {
    ElementPath path;
    std::uint32_t ordinal = 0;
    friend bool operator==(const NodeKey&, const NodeKey&) = default;
};
struct NodeKeyHash {
    std::size_t operator()(const NodeKey& key) const {
        return ElementPathHash{}(key.path) * 31 + key.ordinal;
    }
};

NodeKey key_of(const AccessNode& node) {
    return {node.path, node.ordinal};
}

class AccessibleWindow;
const AccessNode* enclosing(std::span<const AccessNode> nodes, const NodeKey& key,
                            const AccessNode* up);

// An element of the window's last frame, named by its id path, so that it
// stays the same node from frame to frame.
class AccessibleNode final : public QAccessibleInterface,
                             public QAccessibleValueInterface,
                             public QAccessibleActionInterface {
public:
    AccessibleNode(AccessibleWindow* window, NodeKey key) : window_(window), key_(std::move(key)) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return {}; }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const NodeKey& key() const { return key_; }

private:
    const AccessNode* node() const;

    AccessibleWindow* window_;
    NodeKey key_;
};

// The window: its top-level nodes are its children.
class AccessibleWindow final : public QAccessibleInterface {
public:
    explicit AccessibleWindow(QtWindow* window) : window_(window) {}
    // Its nodes point back at it.
    ~AccessibleWindow() override {
        for (const auto& [path, id] : nodes_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    bool isValid() const override { return !window_.isNull(); }
    QObject* object() const override { return window_.data(); }
    QWindow* window() const override { return window_.data(); }
    // The application holds the windows.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(qApp);
    }
    QAccessibleInterface* child(int index) const override { return child_of(nullptr, index); }
    int childCount() const override { return static_cast<int>(children_of(nullptr).size()); }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && window_ ? window_->title() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return window_ ? window_->geometry() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.active = window_ && window_->isActive();
        return state;
    }

    // The node of the last frame; null when it is gone.
    const AccessNode* find(const NodeKey& key) const;
    // The children of the node (the window's for none).
    std::span<const AccessNode> children_of(const NodeKey* key) const;
    QAccessibleInterface* child_of(const NodeKey* parent, int index) const;
    QAccessibleInterface* parent_of(const NodeKey& key) const;
    // The node's interface, made once and kept for the window's life.
    QAccessibleInterface* interface_for(const NodeKey& key) const;
    // A focus event when the focused node is another than last announced.
    void announce_focus();
    QtWindow* qt_window() const { return window_.data(); }

private:
    const std::vector<AccessNode>& tree() const;

    QPointer<QtWindow> window_;
    mutable std::vector<AccessNode> tree_;
    mutable std::uint64_t tree_frame_ = ~std::uint64_t{0};
    mutable std::unordered_map<NodeKey, QAccessible::Id, NodeKeyHash> nodes_;
    std::optional<NodeKey> announced_focus_;
};

const AccessNode* focused_in(std::span<const AccessNode> nodes) {
    for (const AccessNode& node : nodes) {
        if (node.focused) {
            return &node;
        }
        if (const AccessNode* found = focused_in(node.children)) {
            return found;
        }
    }
    return nullptr;
}

void AccessibleWindow::announce_focus() {
    const AccessNode* focused = focused_in(tree());
    std::optional<NodeKey> now = focused ? std::optional(key_of(*focused)) : std::nullopt;
    if (now == announced_focus_) {
        return;
    }
    announced_focus_ = now;
    if (now) {
        QAccessibleEvent event(interface_for(*now), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

const AccessNode* find_in(std::span<const AccessNode> nodes, const NodeKey& key) {
    for (const AccessNode& node : nodes) {
        if (node.ordinal == key.ordinal && node.path == key.path) {
            return &node;
        }
        if (const AccessNode* found = find_in(node.children, key)) {
            return found;
        }
    }
    return nullptr;
}

const std::vector<AccessNode>& AccessibleWindow::tree() const {
    static const std::vector<AccessNode> NONE;
    fw::Window* window = window_ ? window_->app_window() : nullptr;
    const WindowFrame* frame = window != nullptr ? find_frame(*window) : nullptr;
    if (frame == nullptr) {
        return NONE;
    }
    if (frame->frame_count() != tree_frame_) {
        tree_ = frame->access_tree();
        tree_frame_ = frame->frame_count();
    }
    return tree_;
}

const AccessNode* AccessibleWindow::find(const NodeKey& key) const {
    return find_in(tree(), key);
}

std::span<const AccessNode> AccessibleWindow::children_of(const NodeKey* key) const {
    if (key == nullptr) {
        return tree();
    }
    const AccessNode* node = find(*key);
    return node != nullptr ? std::span<const AccessNode>(node->children)
                           : std::span<const AccessNode>();
}

QAccessibleInterface* AccessibleWindow::child_of(const NodeKey* parent, int index) const {
    std::span<const AccessNode> children = children_of(parent);
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) {
        return nullptr;
    }
    return interface_for(key_of(children[static_cast<std::size_t>(index)]));
}

QAccessibleInterface* AccessibleWindow::interface_for(const NodeKey& key) const {
    auto known = nodes_.find(key);
    if (known == nodes_.end()) {
        auto* node = new AccessibleNode(const_cast<AccessibleWindow*>(this), key);
        known = nodes_.emplace(key, QAccessible::registerAccessibleInterface(node)).first;
    }
    return QAccessible::accessibleInterface(known->second);
}

int AccessibleWindow::indexOfChild(const QAccessibleInterface* child) const {
    const auto* node = dynamic_cast<const AccessibleNode*>(child);
    std::span<const AccessNode> children = children_of(nullptr);
    for (std::size_t i = 0; node != nullptr && i < children.size(); ++i) {
        if (key_of(children[i]) == node->key()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The nearest node whose children hold the path; null for a top-level one.
const AccessNode* enclosing(std::span<const AccessNode> nodes, const NodeKey& key,
                            const AccessNode* up) {
    for (const AccessNode& node : nodes) {
        if (key_of(node) == key) {
            return up;
        }
        if (const AccessNode* found = enclosing(node.children, key, &node)) {
            return found;
        }
    }
    return nullptr;
}

QAccessibleInterface* AccessibleWindow::parent_of(const NodeKey& key) const {
    const AccessNode* up = enclosing(tree(), key, nullptr);
    return up != nullptr ? interface_for(key_of(*up)) : const_cast<AccessibleWindow*>(this);
}

bool AccessibleNode::isValid() const {
    return window_->isValid() && node() != nullptr;
}

const AccessNode* AccessibleNode::node() const {
    return window_->find(key_);
}

QWindow* AccessibleNode::window() const {
    return window_->window();
}

QAccessibleInterface* AccessibleNode::parent() const {
    return window_->parent_of(key_);
}

QAccessibleInterface* AccessibleNode::child(int index) const {
    return window_->child_of(&key_, index);
}

int AccessibleNode::childCount() const {
    return static_cast<int>(window_->children_of(&key_).size());
}

int AccessibleNode::indexOfChild(const QAccessibleInterface* child) const {
    const auto* other = dynamic_cast<const AccessibleNode*>(child);
    std::span<const AccessNode> children = window_->children_of(&key_);
    for (std::size_t i = 0; other != nullptr && i < children.size(); ++i) {
        if (key_of(children[i]) == other->key()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString AccessibleNode::text(QAccessible::Text t) const {
    const AccessNode* n = node();
    if (n == nullptr) {
        return {};
    }
    switch (t) {
        case QAccessible::Name:
            return QString::fromStdString(n->a11y.name);
        case QAccessible::Description:
            return QString::fromStdString(n->a11y.description);
        case QAccessible::Value:
            if (!n->a11y.value_text.empty()) {
                return QString::fromStdString(n->a11y.value_text);
            }
            return n->a11y.value ? QString::number(n->a11y.value->value) : QString();
        default:
            return {};
    }
}

QRect AccessibleNode::rect() const {
    const AccessNode* n = node();
    QtWindow* window = window_->qt_window();
    if (n == nullptr || window == nullptr) {
        return {};
    }
    QRectF local(n->bounds.left(), n->bounds.top(), n->bounds.width(), n->bounds.height());
    return local.translated(window->mapToGlobal(QPoint(0, 0))).toAlignedRect();
}

QAccessible::Role AccessibleNode::role() const {
    const AccessNode* n = node();
    return n != nullptr && n->a11y.role ? qt_role(*n->a11y.role) : QAccessible::NoRole;
}

QAccessible::State AccessibleNode::state() const {
    QAccessible::State state;
    const AccessNode* n = node();
    if (n == nullptr) {
        state.invalid = true;
        return state;
    }
    state.disabled = n->a11y.disabled;
    state.focusable = n->focusable;
    state.focused = n->focused;
    state.editable = n->a11y.role == Role::TextInput;
    if (n->a11y.checked) {
        state.checkable = true;
        state.checked = *n->a11y.checked;
    }
    if (n->a11y.selected) {
        state.selectable = true;
        state.selected = *n->a11y.selected;
    }
    return state;
}

void* AccessibleNode::interface_cast(QAccessible::InterfaceType type) {
    const AccessNode* n = node();
    if (type == QAccessible::ValueInterface && n != nullptr && n->a11y.value) {
        return static_cast<QAccessibleValueInterface*>(this);
    }
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

QVariant AccessibleNode::currentValue() const {
    const AccessNode* n = node();
    return n != nullptr && n->a11y.value ? QVariant(n->a11y.value->value) : QVariant();
}

QVariant AccessibleNode::maximumValue() const {
    const AccessNode* n = node();
    return n != nullptr && n->a11y.value ? QVariant(n->a11y.value->max) : QVariant();
}

QVariant AccessibleNode::minimumValue() const {
    const AccessNode* n = node();
    return n != nullptr && n->a11y.value ? QVariant(n->a11y.value->min) : QVariant();
}

void AccessibleNode::doAction(const QString& name) {
    const AccessNode* n = node();
    QtWindow* window = window_->qt_window();
    if (name != pressAction() || n == nullptr || window == nullptr || n->a11y.disabled) {
        return;
    }
    // A press is a click at the element's centre.
    window->press_at(n->bounds.at(0.5f, 0.5f));
}

QAccessibleInterface* make_interface(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<QtWindow*>(object)) {
        return new AccessibleWindow(window);
    }
    return nullptr;
}

}  // namespace

QAccessible::Role qt_role(Role role) {
    for (const RoleName& row : ROLES) {
        if (row.role == role) {
            return row.qt;
        }
    }
    return QAccessible::NoRole;
}

void announce_frame(QtWindow* window) {
    if (!QAccessible::isActive()) {
        return;  // nobody listens: the tree is not even built
    }
    if (auto* root =
            dynamic_cast<AccessibleWindow*>(QAccessible::queryAccessibleInterface(window))) {
        root->announce_focus();
    }
}

void install_accessibility_bridge() {
    static const bool INSTALLED = [] {
        QAccessible::installFactory(make_interface);
        // Asking starts the platform's bridge to the desktop (AT-SPI on
        // Linux), which Qt otherwise starts only for widgets.
        (void)QAccessible::isActive();
        return true;
    }();
    (void)INSTALLED;
}

}  // namespace fw::qt
