// Scene objects, their transforms and the component base class.
//
// An object has a name, a tag, an active flag, a parent, ordered children and components. It is active in the
// hierarchy when it and all its ancestors are active. setActive() runs the scripts' "when created" (first time
// only), "when enabled" and "when disabled" hooks at once, inside the call (see script.h for the order).
// Objects are owned by the runtime; scripts hold Ref<> to them, never owning pointers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"
#include "engine/ref.h"

namespace eng {

class GameObject;
class Runtime;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    GameObject& gameObject() const { return owner_; }

    vec3 localPosition{0.0f};
    quat localRotation{1, 0, 0, 0};
    vec3 localScale{1.0f};

    vec3 position() const;                                   // world
    void setPosition(vec3 world);
    quat rotation() const;                                   // world
    void setRotation(quat world);
    vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setEulerAngles(vec3 deg) { setRotation(eulerToQuat(deg)); }
    vec3 localEulerAngles() const { return quatToEuler(localRotation); }
    void setLocalEulerAngles(vec3 deg) { localRotation = eulerToQuat(deg); }
    vec3 lossyScale() const;

    void translate(vec3 d, Space space = Space::Self);       // Self: along the object's own axes
    void rotate(vec3 eulerDeg, Space space = Space::Self);   // Self: about the object's own axes
    void lookAt(vec3 worldTarget, vec3 up = {0, 1, 0});

    vec3 forward() const;   // own +Z in world space
    vec3 right() const;     // own +X
    vec3 up() const;        // own +Y
    glm::mat4 localMatrix() const;
    glm::mat4 worldMatrix() const;
    vec3 transformPoint(vec3 local) const;
    vec3 inverseTransformPoint(vec3 world) const;

private:
    GameObject& owner_;
};

// Base of every component. enabled is the component's own switch (a camera, a light, a collider, a script).
class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;
    virtual const char* typeName() const = 0;   // "Camera", "AudioSource", or a script's class name
    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    virtual void setEnabled(bool on) { enabled_ = on; }
    bool removed() const { return removed_; }
    uint64_t serial() const { return serial_; }    // creation number, for a stable order

    // For the state dump: add this component's entry (e.g. components["Camera"] = {...}).
    virtual void inspect(nlohmann::json& components) const {}
    // Built-in components that move things each frame (followers, chase cameras, bodies) override these;
    // the runtime calls them for enabled components on objects active in the hierarchy.
    virtual bool ticks() const { return false; }
    virtual void frameUpdate(float scaledDt) {}   // step 5, before the scripts' update()
    virtual void frameLate(float scaledDt) {}     // step 7, before the scripts' lateUpdate()

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool removed_ = false;
    uint64_t serial_ = 0;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(Runtime& rt, std::string name, uint64_t id);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    Transform transform{*this};

    Runtime& runtime() const { return rt_; }
    uint64_t id() const { return id_; }
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool on);

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* child(int index) const;              // nullptr when out of range
    GameObject* find(const std::string& path) const; // "a/b/c" below this object
    void setParent(GameObject* parent, bool keepWorldPose = false);
    // Moves this object to `index` among its siblings (clamped to the last place); later siblings draw on top.
    void setSiblingIndex(size_t index);
    std::string path() const;                        // names from the root joined by '/'

    template <class T, class... Args>
    T& add(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(c);
        return ref;
    }
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (!c->removed())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->removed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    Component* getByName(const std::string& typeName) const;
    // Removes the first component of that type or script class. It stops at once and is destroyed at the end
    // of the frame. Returns false when the object has none.
    bool removeComponent(const std::string& typeName);
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    bool persistent() const { return persistent_; }   // survives scene loads (set on a root object)

private:
    friend class Runtime;
    void attach(std::shared_ptr<Component> c);
    void propagateActivation(bool nowActive);
    void dropRemoved();

    Runtime& rt_;
    uint64_t id_;
    bool active_ = true;
    bool persistent_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

// The component T on the object a reference points at, for a handler that needs it: a missing object or
// component is a missing reference of that field (the handler ends with one log line naming the field and
// `what`). The second form is for an object at hand (the script's own, the other of a trigger).
template <class T>
T& componentOn(const Ref<GameObject>& ref, const char* what = "component missing") {
    T* c = ref->template get<T>();
    if (!c) throw MissingRef(&ref, what);
    return *c;
}
template <class T>
T& componentOn(GameObject& o, const char* what = "component missing") {
    T* c = o.template get<T>();
    if (!c) throw MissingRef(nullptr, what);
    return *c;
}

}  // namespace eng
