/*
 * Keeps the scene tree: poses, parent links, active flags and the component lists. A transform
 * stores only its local pose, and world values are worked out by walking up the parents on each
 * call, so they follow a parent's move at once. Changes of active state run down the tree and
 * reach the runtime as activation hooks, for setActive and setParent alike. A removed component is
 * first switched off and marked, and leaves the list only in dropRemoved.
 */
#include "engine/object.h"

#include <algorithm>

#include "engine/runtime.h"
#include "engine/script.h"

namespace eng {

namespace detail {
std::shared_ptr<GameObject> sharedOf(GameObject* o) { return o ? o->shared_from_this() : nullptr; }
// The pointer shares the game object's ownership count, because the transform lives inside its
// object: holding it keeps the whole object alive.
std::shared_ptr<Transform> sharedOf(Transform* t) {
    if (!t) return nullptr;
    return std::shared_ptr<Transform>(t->gameObject().shared_from_this(), t);
}
}  // namespace detail

// ---- Transform

// Translation times rotation times scale, composed column by column: the rotation's columns scaled, the position
// as the last column (the same matrix as translate(I, p) * mat4_cast(q) * scale(s), without the full products).
glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::mat4_cast(localRotation);
    m[0] *= localScale.x;
    m[1] *= localScale.y;
    m[2] *= localScale.z;
    m[3] = vec4(localPosition, 1.0f);
    return m;
}

glm::mat4 Transform::worldMatrix() const {
    glm::mat4 m = localMatrix();
    for (GameObject* p = owner_.parent(); p; p = p->parent()) m = p->transform.localMatrix() * m;
    return m;
}

vec3 Transform::position() const {
    GameObject* p = owner_.parent();
    if (!p) return localPosition;
    return vec3(p->transform.worldMatrix() * vec4(localPosition, 1.0f));
}

// Goes back through the parent's world matrix: under an unrotated parent at x 10 with scale 2,
// world x 14 becomes local x 2. The scales up the chain must not be zero, or the matrix has no
// inverse.
void Transform::setPosition(vec3 world) {
    GameObject* p = owner_.parent();
    localPosition = p ? vec3(glm::inverse(p->transform.worldMatrix()) * vec4(world, 1.0f)) : world;
}

quat Transform::rotation() const {
    quat q = localRotation;
    for (GameObject* p = owner_.parent(); p; p = p->parent()) q = p->transform.localRotation * q;
    return glm::normalize(q);
}

void Transform::setRotation(quat world) {
    GameObject* p = owner_.parent();
    localRotation = glm::normalize(p ? glm::inverse(p->transform.rotation()) * world : world);
}

// Multiplies the scales axis by axis and ignores rotation, so it is exact only while no rotated
// part sits under an uneven scale.
vec3 Transform::lossyScale() const {
    vec3 s = localScale;
    for (GameObject* p = owner_.parent(); p; p = p->parent()) s *= p->transform.localScale;
    return s;
}

void Transform::translate(vec3 d, Space space) {
    vec3 w = space == Space::Self ? rotation() * d : d;
    setPosition(position() + w);
}

void Transform::rotate(vec3 eulerDeg, Space space) {
    quat r = eulerToQuat(eulerDeg);
    if (space == Space::Self)
        localRotation = glm::normalize(localRotation * r);
    else
        setRotation(r * rotation());
}

void Transform::lookAt(vec3 target, vec3 up) { setRotation(lookRotation(target - position(), up)); }

vec3 Transform::forward() const { return rotation() * vec3(0, 0, 1); }
vec3 Transform::right() const { return rotation() * vec3(1, 0, 0); }
vec3 Transform::up() const { return rotation() * vec3(0, 1, 0); }
vec3 Transform::transformPoint(vec3 local) const { return vec3(worldMatrix() * vec4(local, 1.0f)); }
vec3 Transform::inverseTransformPoint(vec3 world) const { return vec3(glm::inverse(worldMatrix()) * vec4(world, 1.0f)); }

Transform& Component::transform() const { return owner_->transform; }

// ---- GameObject

GameObject::GameObject(Runtime& rt, std::string n, uint64_t id) : name(std::move(n)), rt_(rt), id_(id) {}
GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

// Under an inactive parent only the flag changes; the hooks wait until the chain above becomes
// active.
void GameObject::setActive(bool on) {
    if (on == active_) return;
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    active_ = on;
    if (parentActive) propagateActivation(on);
}

// Runs the hooks for this object and every descendant whose active-in-hierarchy state just changed.
void GameObject::propagateActivation(bool nowActive) {
    if (rt_.building()) return;
    if (nowActive) rt_.onActivated(*this);
    else rt_.onDeactivated(*this);
    std::vector<GameObject*> kids = children_;   // a hook may reparent; iterate a snapshot
    // A child with its own flag off has not changed state, and one that a hook moved away is no
    // longer this object's to notify.
    for (GameObject* c : kids)
        if (c->active_ && c->parent_ == this) c->propagateActivation(nowActive);
}

GameObject* GameObject::child(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= children_.size()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Only direct children are tried for each path part, inactive ones too. With two children of the
// same name, the second is still searched when the rest of the path fails under the first.
GameObject* GameObject::find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (GameObject* c : children_) {
        if (c->name != head) continue;
        if (slash == std::string::npos) return c;
        if (GameObject* r = c->find(path.substr(slash + 1))) return r;
    }
    return nullptr;
}

void GameObject::setParent(GameObject* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;   // never make a cycle
    // Read before relinking, since the world pose depends on parent_.
    vec3 wp = transform.position();
    quat wr = transform.rotation();
    bool wasActive = activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    rt_.treeChanged();
    if (keepWorldPose) {
        transform.setPosition(wp);
        transform.setRotation(wr);
    }
    // Comes last, so the hooks see the new parent and the final pose.
    bool nowActive = activeInHierarchy();
    if (wasActive != nowActive) propagateActivation(nowActive);
}

void GameObject::setSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The index counts after the removal: with A, B, C, moving A to 1 gives B, A, C, and a too
    // large index puts it last.
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(std::min(index, sib.size())), this);
    rt_.treeChanged();
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name : name;
}

Component* GameObject::getByName(const std::string& typeName) const {
    for (auto& c : components_)
        if (!c->removed() && typeName == c->typeName()) return c.get();
    return nullptr;
}

bool GameObject::removeComponent(const std::string& typeName) {
    Component* c = getByName(typeName);
    if (!c) return false;
    if (auto* s = dynamic_cast<Script*>(c)) {
        s->setEnabled(false);
        rt_.cancel(*s, nullptr);
        rt_.endSequences(*s);
    } else {
        c->setEnabled(false);
    }
    // Only marked here, so the list keeps its size for code that is walking it, and getByName
    // skips the entry from now on.
    c->removed_ = true;
    rt_.markRemoved();
    return true;
}

void GameObject::dropRemoved() {
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [](const std::shared_ptr<Component>& c) { return c->removed(); }),
                      components_.end());
}

void GameObject::attach(std::shared_ptr<Component> c) {
    static uint64_t serials = 0;
    c->owner_ = this;
    // The counter is shared by all objects and only grows, so serials follow the order of
    // attaching, starting at 1.
    c->serial_ = ++serials;
    components_.push_back(c);
    rt_.onComponentAdded(*this, c);
}

}  // namespace eng
