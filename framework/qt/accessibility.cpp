/*
 * Presents a window's last drawn frame to assistive technology through Qt's accessibility
 * interfaces. The window object caches the frame's access tree and rebuilds it when the frame
 * count has moved on; node objects hold just a key and look their data up in that tree on every
 * query, so they survive redraws and turn invalid when their element is gone. After a frame, the
 * tree is compared with the one last announced, and events go out for the differences. Requests
 * from assistive technology travel the other way, as value, text or press calls on the Qt window.
 */
#include "framework/qt/accessibility.hpp"

#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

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
    // The path alone is not unique, so every comparison of nodes needs the ordinal as well.
    ElementPath path;
    std::uint32_t ordinal = 0;
    friend bool operator==(const NodeKey&, const NodeKey&) = default;
};
struct NodeKeyHash {
    std::size_t operator()(const NodeKey& key) const {
        // Mixing in the ordinal spreads nodes that share a path over different hash values. It
        // uses the same two fields as the equality, so equal keys hash alike.
        return ElementPathHash{}(key.path) * 31 + key.ordinal;
    }
};

NodeKey key_of(const AccessNode& node) {
    return {node.path, node.ordinal};
}

// Roles a press does something on: the controls, not texts, groups or
// sliders (whose value is set instead).
bool pressable(const A11y& a) {
    // An element without a role can't be pressed, even if it is enabled.
    if (a.disabled || !a.role) {
        return false;
    }
    switch (*a.role) {
        case Role::Button:
        case Role::Tab:
        case Role::Radio:
        case Role::Checkbox:
        case Role::Switch:
        case Role::MenuItem:
        case Role::ListItem:
            return true;
        default:
            return false;
    }
}

// A radio's choice reaches the desktop as its checked state, the one
// screen readers speak for radio buttons, and only as that, so that a
// change is one event.
std::optional<bool> checked_of(const A11y& a) {
    // For a radio with no checked state of its own, the selected state stands in: selected = true
    // reads as checked = true. An explicit checked state wins.
    return a.role == Role::Radio && !a.checked ? a.selected : a.checked;
}

// A radio reports no selection here, since checked_of already carries it; reporting both would
// send two events for one change.
std::optional<bool> selected_of(const A11y& a) {
    return a.role == Role::Radio ? std::nullopt : a.selected;
}

// A value assistive technology may set: one the element takes input for.
bool settable(const AccessNode& n) {
    // A focus of 0 means there is no target to hand a new value to, as set_access_value addresses
    // the element by that number. A value without one can be read but not set.
    return n.a11y.value && n.focus != 0 && !n.a11y.disabled;
}

// Without a positive step, a hundredth of the range is used: a range of 0 to 50 steps by 0.5.
double step_of(const NumericValue& v) {
    return v.step > 0 ? v.step : (v.max - v.min) / 100;
}

using NodeSet = std::unordered_set<NodeKey, NodeKeyHash>;

// The nodes painted wholly outside the clip in force (a scroll container's
// rows scrolled away, what lies past the window's edge): their records, of
// the same path and bounds, show where they were painted.
NodeSet out_of_view(const WindowFrame& frame, std::span<const AccessNode> tree) {
    // Several records can share a path, so each path keeps a list of bounds, and a node is matched
    // on both.
    std::unordered_map<ElementPath, std::vector<Bounds>, ElementPathHash> hidden;
    const std::span<const ElementRecord> records = frame.records();
    const std::vector<ContentMask>& masks = frame.scene().masks;
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        const ElementRecord& r = records[i];
        // The mask index is checked before use, so a record whose mask is not in the scene is not
        // counted as hidden. A record that overlaps its mask even partly counts as in view.
        if (r.painted && r.mask < masks.size() && !r.bounds.intersects(masks[r.mask].bounds)) {
            hidden[frame.path_of(i)].push_back(r.bounds);
        }
    }
    NodeSet out;
    // The lambda receives itself as an argument because it can't name itself while it is being
    // defined.
    auto walk = [&](auto& self, std::span<const AccessNode> nodes) -> void {
        for (const AccessNode& node : nodes) {
            auto found = hidden.find(node.path);
            if (found != hidden.end() &&
                std::ranges::find(found->second, node.bounds) != found->second.end()) {
                out.insert(key_of(node));
            }
            // Children are checked on their own account, whether or not their parent is hidden, as
            // their bounds may differ.
            self(self, node.children);
        }
    };
    // With nothing hidden the walk could add nothing, so it is skipped.
    if (!hidden.empty()) {
        walk(walk, tree);
    }
    return out;
}

class AccessibleWindow;
const AccessNode* enclosing(std::span<const AccessNode> nodes, const NodeKey& key,
                            const AccessNode* up);

// An element of the window's last frame, named by its id path, so that it
// stays the same node from frame to frame.
class AccessibleNode final : public QAccessibleInterface,
                             public QAccessibleValueInterface,
                             public QAccessibleActionInterface,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    // The window pointer is not owned. It stays good because the window's destructor deletes its
    // nodes first.
    AccessibleNode(AccessibleWindow* window, NodeKey key) : window_(window), key_(std::move(key)) {}

    // Turns false once the element is missing from the latest frame, though the object itself
    // lives on.
    bool isValid() const override;
    // Elements are not QObjects, so there is none to give; Qt knows a node by its registered id
    // instead.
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
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // A text input's content; the caret and selection are not followed.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    // With no selection to report, the calls that would change one do nothing, and the caret is
    // reported as standing after the last character.
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return characterCount(); }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override;
    // Counts UTF-16 units of the QString, not bytes of the stored text. The offsets taken by
    // text() and replaceText() are in the same units.
    int characterCount() const override { return static_cast<int>(content().size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
    // Deleting is replacing a range with nothing, and inserting is replacing an empty range, so
    // the checks and clamping sit in replaceText alone.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override;

    const NodeKey& key() const { return key_; }

private:
    // The pointer leads into the window's cached tree, so it must not be kept past a call that may
    // rebuild that tree. Null means the element is gone.
    const AccessNode* node() const;
    QString content() const;
    // A press is a click at the centre: on a node out of view it would
    // land on whatever is painted there.
    bool can_press(const AccessNode& n) const;

    // The node keeps no element data, just these two fields; whatever it reports is looked up
    // afresh.
    AccessibleWindow* window_;
    NodeKey key_;
};

// The window: its top-level nodes are its children.
class AccessibleWindow final : public QAccessibleInterface {
public:
    explicit AccessibleWindow(QtWindow* window) : window_(window) {}
    // Its nodes point back at it.
    ~AccessibleWindow() override {
        // Registering gave the interfaces to Qt's cache, so they are deleted through it by id and
        // not with delete.
        for (const auto& [path, id] : nodes_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // The interface can outlive the QtWindow, in which case the QPointer has become null and the
    // queries below must cope with that.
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
    QRect rect() const override {
        if (!window_) {
            return {};
        }
        const QRect g = window_->geometry();
        const qreal scale = window_->devicePixelRatio();
        // Position and size are both scaled to match AccessibleNode::rect. A window at (100, 50)
        // sized 400 by 300 with a ratio of 1.5 gives (150, 75) and 600 by 450.
        return QRectF(QPointF(g.topLeft()) * scale, QSizeF(g.size()) * scale).toAlignedRect();
    }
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
    // A null parent stands for the window itself. An index outside the children gives null.
    QAccessibleInterface* child_of(const NodeKey* parent, int index) const;
    QAccessibleInterface* parent_of(const NodeKey& key) const;
    // The node's interface, made once and kept for the window's life.
    QAccessibleInterface* interface_for(const NodeKey& key) const;
    // A focus event when the focused node is another than last announced.
    void announce_focus();
    // The events of what changed since the last frame announced: values and
    // texts, states, names, new nodes (an alert as an alert).
    void announce_changes();
    QtWindow* qt_window() const { return window_.data(); }
    // tree() is called for its side effect: it refreshes out_of_view_ along with the tree, so the
    // set belongs to the current frame. A key that is not in the tree also counts as in view.
    bool in_view(const NodeKey& key) const {
        (void)tree();
        return !out_of_view_.contains(key);
    }

private:
    const std::vector<AccessNode>& tree() const;
    // A copy of what a node last reported, kept because the tree it came from is overwritten by
    // the next frame.
    struct Seen {
        A11y a11y;
    };
    void announce_node(const AccessNode& node, bool parent_seen,
                       std::unordered_map<NodeKey, Seen, NodeKeyHash>& now);

    QPointer<QtWindow> window_;
    // The cache fields are mutable because Qt's queries are const and yet may be the first to ask
    // about a new frame.
    mutable std::vector<AccessNode> tree_;
    // Starts at the largest value, which no real frame count is expected to reach, so that the
    // first frame is always taken up.
    mutable std::uint64_t tree_frame_ = ~std::uint64_t{0};
    mutable NodeSet out_of_view_;
    // Maps each key to the id Qt gave its interface. Entries stay when elements vanish, so an
    // element that returns under the same key gets the same interface.
    mutable std::unordered_map<NodeKey, QAccessible::Id, NodeKeyHash> nodes_;
    std::optional<NodeKey> announced_focus_;
    std::unordered_map<NodeKey, Seen, NodeKeyHash> seen_;
    // Empty until the first announcement, which tells the first frame from later ones.
    std::optional<std::uint64_t> seen_frame_;
};

// Searches depth first and tests a node before its children, so the outermost focused node wins if
// several are marked.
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
    // Stored even when nothing has focus. No event goes out then, but focus coming back to the
    // same node later differs from the empty value and is announced again.
    announced_focus_ = now;
    if (now) {
        QAccessibleEvent event(interface_for(*now), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleWindow::announce_changes() {
    const std::vector<AccessNode>& nodes = tree();
    // Announcing twice for one frame does nothing the second time, because the frame number has
    // not moved.
    if (seen_frame_ == tree_frame_) {
        return;
    }
    // Must be read before seen_frame_ is set on the next line, or the first frame would look like
    // a later one.
    const bool first = !seen_frame_;
    seen_frame_ = tree_frame_;
    std::unordered_map<NodeKey, Seen, NodeKeyHash> now;
    for (const AccessNode& node : nodes) {
        // On the first frame the top-level nodes are passed parent_seen = false, which keeps the
        // whole initial tree from being reported as new.
        announce_node(node, !first, now);
    }
    // The record is replaced as a whole, so vanished nodes drop out of it and count as new if they
    // come back. It has to wait until the walk is over, since announce_node still compares with
    // the old one.
    seen_ = std::move(now);
}

// Compares one node with its record from the last announced frame, sends the events, stores the
// new record in now, and goes on to the children.
void AccessibleWindow::announce_node(const AccessNode& node, bool parent_seen,
                                     std::unordered_map<NodeKey, Seen, NodeKeyHash>& now) {
    const NodeKey key = key_of(node);
    const A11y& a = node.a11y;
    auto before = seen_.find(key);
    const bool seen = before != seen_.end();
    // A new node is announced just when its parent was already known. If a group with two buttons
    // appears, the group gets one event and the buttons get none. An empty seen_ also stays
    // silent, which covers an earlier announcement made before the window had a frame.
    if (seen_frame_ && !seen && parent_seen && !seen_.empty()) {
        QAccessibleEvent created(interface_for(key), a.role == Role::Alert
                                                         ? QAccessible::Alert
                                                         : QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    } else if (seen) {
        const A11y& was = before->second.a11y;
        // Known nodes alone reach this, so an interface is not created here for a new node that is
        // not announced.
        QAccessibleInterface* iface = interface_for(key);
        // Edited text gets a text update carrying the old and new content from offset 0. Other
        // roles report a value change instead, so one edit does not send both.
        if (a.role == Role::TextInput && was.value_text != a.value_text) {
            QAccessibleTextUpdateEvent changed(iface, 0, QString::fromStdString(was.value_text),
                                               QString::fromStdString(a.value_text));
            QAccessible::updateAccessibility(&changed);
        } else if (was.value != a.value || was.value_text != a.value_text) {
            QAccessibleValueChangeEvent changed(
                iface, a.value ? QVariant(a.value->value)
                               : QVariant(QString::fromStdString(a.value_text)));
            QAccessible::updateAccessibility(&changed);
        }
        QAccessible::State states;
        // In a state change event the flags say which states changed, not what they are now.
        // Unchecking a box therefore sets checked to true here, and the listener reads the new
        // state from state().
        states.checked = checked_of(was) != checked_of(a);
        states.disabled = was.disabled != a.disabled;
        if (states.checked || states.disabled) {
            QAccessibleStateChangeEvent changed(iface, states);
            QAccessible::updateAccessibility(&changed);
        }
        // Qt 6.4's bridge passes a selected state on only from a selection
        // event, as "state-changed:selected".
        if (selected_of(was) != selected_of(a)) {
            QAccessibleEvent changed(iface, QAccessible::Selection);
            QAccessible::updateAccessibility(&changed);
        }
        if (was.name != a.name) {
            QAccessibleEvent changed(iface, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
    // Recorded whether or not an event went out, so that the next frame compares with this one.
    now[key] = Seen{a};
    for (const AccessNode& child : node.children) {
        // Passing on whether this node was known is what limits a new subtree to a single event at
        // its top.
        announce_node(child, seen, now);
    }
}

// Depth-first search for an exact key. The ordinal is compared first because it is cheaper than
// the path.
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

// Returns the access tree of the window's latest frame, rebuilding the cache when the frame count
// differs. A rebuild invalidates pointers and spans taken from the earlier tree.
const std::vector<AccessNode>& AccessibleWindow::tree() const {
    // The function returns a reference, so the empty result needs an object that outlives the
    // call.
    static const std::vector<AccessNode> NONE;
    fw::Window* window = window_ ? window_->app_window() : nullptr;
    const WindowFrame* frame = window != nullptr ? find_frame(*window) : nullptr;
    // Reached when the Qt window is gone, has no app window yet, or has no frame. The cache is
    // left as it was.
    if (frame == nullptr) {
        return NONE;
    }
    if (frame->frame_count() != tree_frame_) {
        tree_ = frame->access_tree();
        tree_frame_ = frame->frame_count();
        // Must follow the assignment of tree_, whose nodes it walks, and is kept in step with it
        // under the same frame number.
        out_of_view_ = out_of_view(*frame, tree_);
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
    // A node that has vanished has no children, so callers get an empty span and not an error. The
    // span views the cached tree and lasts no longer than it.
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

// Finds or makes the interface of a key. It does not check that the key is in the tree; an
// interface for a missing node simply reports itself invalid.
QAccessibleInterface* AccessibleWindow::interface_for(const NodeKey& key) const {
    auto known = nodes_.find(key);
    if (known == nodes_.end()) {
        // The node needs a non-const window, while Qt asks for children through const methods,
        // hence the cast.
        auto* node = new AccessibleNode(const_cast<AccessibleWindow*>(this), key);
        // Registering hands the object to Qt and returns an id. The id is what is kept, and the
        // pointer is fetched from Qt each time.
        known = nodes_.emplace(key, QAccessible::registerAccessibleInterface(node)).first;
    }
    return QAccessible::accessibleInterface(known->second);
}

int AccessibleWindow::indexOfChild(const QAccessibleInterface* child) const {
    // An interface that is not one of these nodes casts to null, which skips the loop and gives
    // -1.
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
            // up is the node whose children are being searched. For a button inside a top-level
            // group, the recursive call has up = the group and returns it; for the group itself up
            // is null.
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
    // A null result means either a top-level node or one no longer in the tree, and both get the
    // window as parent.
    return up != nullptr ? interface_for(key_of(*up)) : const_cast<AccessibleWindow*>(this);
}

bool AccessibleNode::isValid() const {
    // The window is tested first, so no lookup is made for a window that no longer exists.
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
            // The element's own wording of its value wins over the bare number, which is used when
            // there is no wording. With neither, the answer is empty.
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
    // Qt 6.4's AT-SPI bridge passes our rectangles on as the screen's
    // pixels, so they are scaled by the window's device pixel ratio here.
    QRectF local(n->bounds.left(), n->bounds.top(), n->bounds.width(), n->bounds.height());
    // Bounds are relative to the window, so they are shifted by the window's origin on the screen
    // before scaling. An element at (10, 20) sized 100 by 30, in a window at (200, 100) with a
    // ratio of 2, gives (420, 240) and 200 by 60.
    const QRectF global = local.translated(window->mapToGlobal(QPoint(0, 0)));
    const qreal scale = window->devicePixelRatio();
    // toAlignedRect rounds outwards, so a fractional scale does not cut off the element's edge.
    return QRectF(global.topLeft() * scale, global.size() * scale).toAlignedRect();
}

QAccessible::Role AccessibleNode::role() const {
    const AccessNode* n = node();
    return n != nullptr && n->a11y.role ? qt_role(*n->a11y.role) : QAccessible::NoRole;
}

QAccessible::State AccessibleNode::state() const {
    QAccessible::State state;
    const AccessNode* n = node();
    if (n == nullptr) {
        // A vanished element is marked invalid and nothing else is filled in.
        state.invalid = true;
        return state;
    }
    state.disabled = n->a11y.disabled;
    state.focusable = n->focusable;
    state.focused = n->focused;
    // Scrolled out of view: not showing.
    state.offscreen = !window_->in_view(key_);
    state.editable = n->a11y.role == Role::TextInput;
    // An element is checkable just when it has a checked state at all; an unchecked box is thus
    // checkable with checked = false. The selected state below works the same way.
    if (const std::optional<bool> checked = checked_of(n->a11y)) {
        state.checkable = true;
        state.checked = *checked;
    }
    if (const std::optional<bool> selected = selected_of(n->a11y)) {
        state.selectable = true;
        state.selected = *selected;
    }
    return state;
}

// Offers each extra interface only while the element supports it, so the answer can change from
// frame to frame. The static_cast matters: the result is a void pointer, and with several base
// classes each has its own address within the object.
void* AccessibleNode::interface_cast(QAccessible::InterfaceType type) {
    const AccessNode* n = node();
    // Having a value is enough here. One that can't be set, such as a disabled slider's, can still
    // be read, and setCurrentValue ignores attempts to change it.
    if (type == QAccessible::ValueInterface && n != nullptr && n->a11y.value) {
        return static_cast<QAccessibleValueInterface*>(this);
    }
    if (type == QAccessible::ActionInterface && n != nullptr && (can_press(*n) || settable(*n))) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    if (n != nullptr && n->a11y.role == Role::TextInput) {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
    }
    return nullptr;
}

QVariant AccessibleNode::currentValue() const {
    const AccessNode* n = node();
    // An empty QVariant stands for no value, which keeps it apart from a real value of 0. The
    // other value queries follow this too.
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

QVariant AccessibleNode::minimumStepSize() const {
    const AccessNode* n = node();
    return n != nullptr && n->a11y.value ? QVariant(step_of(*n->a11y.value)) : QVariant();
}

void AccessibleNode::setCurrentValue(const QVariant& value) {
    const AccessNode* n = node();
    QtWindow* window = window_->qt_window();
    // The test is repeated here because the element may have been disabled or removed since the
    // caller obtained the interface.
    if (n != nullptr && window != nullptr && settable(*n)) {
        window->set_access_value(n->focus, value.toDouble());
    }
}

QString AccessibleNode::content() const {
    const AccessNode* n = node();
    return n != nullptr ? QString::fromStdString(n->a11y.value_text) : QString();
}

QString AccessibleNode::text(int start, int end) const {
    const QString all = content();
    // A negative end, or one past the text, means up to the end. For "hello", text(1, -1) gives
    // "ello".
    if (end < 0 || end > all.size()) {
        end = static_cast<int>(all.size());
    }
    // Clamped against the corrected end, so a start beyond it gives an empty string and not a
    // negative length: text(4, 2) becomes an empty range at 2.
    start = std::clamp(start, 0, end);
    return all.mid(start, end - start);
}

// Builds the complete new text and hands it over, as the window takes whole texts and not edits.
// Replacing 1 to 3 of "hello" with "a" sends "halo".
void AccessibleNode::replaceText(int start, int end, const QString& text) {
    const AccessNode* n = node();
    QtWindow* window = window_->qt_window();
    if (n == nullptr || window == nullptr || n->focus == 0 || n->a11y.disabled) {
        return;
    }
    QString all = content();
    // end is clamped before start because it is then start's upper limit. Unlike in text(), a
    // negative end becomes 0 here. An insertion past the end appends.
    end = std::clamp(end, 0, static_cast<int>(all.size()));
    start = std::clamp(start, 0, end);
    all.replace(start, end - start, text);
    window->set_access_text(n->focus, all.toStdString());
}

QStringList AccessibleNode::actionNames() const {
    const AccessNode* n = node();
    if (n == nullptr) {
        return {};
    }
    // An element whose value can be set offers stepping in place of pressing, even if its role
    // could be pressed.
    if (settable(*n)) {
        return {increaseAction(), decreaseAction()};
    }
    return can_press(*n) ? QStringList{pressAction()} : QStringList{};
}

void AccessibleNode::doAction(const QString& name) {
    const AccessNode* n = node();
    QtWindow* window = window_->qt_window();
    if (n == nullptr || window == nullptr) {
        return;
    }
    // The names are compared with Qt's own action names, the ones actionNames() gives out.
    if (settable(*n) && (name == increaseAction() || name == decreaseAction())) {
        // A step as the arrow keys take one, kept inside the range.
        const NumericValue& v = *n->a11y.value;
        const double step = name == increaseAction() ? step_of(v) : -step_of(v);
        // With a value of 95, a step of 10 and a range of 0 to 100, increasing gives 105, which is
        // clamped to 100.
        window->set_access_value(n->focus, std::clamp(v.value + step, v.min, v.max));
        return;
    }
    // Checked again at the time of the action, since a click by position would hit something else
    // if the element had scrolled away.
    if (name == pressAction() && can_press(*n)) {
        // A press is a click at the element's centre.
        window->press_at(n->bounds.at(0.5f, 0.5f));
    }
}

// Visibility is looked up by this object's own key, so n must be this object's node.
bool AccessibleNode::can_press(const AccessNode& n) const {
    return pressable(n.a11y) && window_->in_view(key_);
}

// Qt calls this factory for objects it needs an interface for. Null for anything but a QtWindow
// leaves the object to other factories.
QAccessibleInterface* make_interface(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<QtWindow*>(object)) {
        return new AccessibleWindow(window);
    }
    return nullptr;
}

}  // namespace

// A role without a row in the table comes out as NoRole, so a new Role needs a row to be
// recognised.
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
    // The cast gives null when the window's interface was not made by this factory, and then
    // nothing is announced.
    if (auto* root =
            dynamic_cast<AccessibleWindow*>(QAccessible::queryAccessibleInterface(window))) {
        // Changes go first, so a node that appears and takes focus in the same frame can be
        // announced as new before the focus event names it.
        root->announce_changes();
        root->announce_focus();
    }
}

void install_accessibility_bridge() {
    // The static initialiser runs once, so repeated calls do not install the factory again.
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
