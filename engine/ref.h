// References from scripts to scene objects and components.
//
// A Ref never dangles: it reads as missing once its object or component is destroyed (a scene load, a removed
// component). Dereferencing a missing Ref throws MissingRef, which the runtime catches at the boundary of the
// running handler: that handler ends, one log line names the class, the field and the handler, and the frame
// goes on. Use get() or bool tests where a reference may be absent.
#pragma once
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace eng {

class GameObject;
class Transform;

// Thrown when a handler uses a reference the scene did not set or whose object is gone.
struct MissingRef : std::runtime_error {
    const void* where;   // address of the Ref (or array) that was used; lets the runtime name the field
    explicit MissingRef(const void* w, const char* what = "missing reference") : std::runtime_error(what), where(w) {}
};

namespace detail {
std::shared_ptr<GameObject> sharedOf(GameObject* o);
std::shared_ptr<Transform> sharedOf(Transform* t);
template <class T>
std::shared_ptr<T> sharedOf(T* c) {   // components derive from enable_shared_from_this<Component>
    return c ? std::static_pointer_cast<T>(c->shared_from_this()) : nullptr;
}
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p ? detail::sharedOf(p) : nullptr) {}   // NOLINT: implicit from a pointer, like assignment in the scene
    Ref(T& p) : Ref(&p) {}                                  // NOLINT
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& o) : p_(o.weak()) {}                  // NOLINT

    T* get() const { return p_.expired() ? nullptr : p_.lock().get(); }   // nullptr when missing
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    explicit operator bool() const { return !p_.expired(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    const std::weak_ptr<T>& weak() const { return p_; }
    void reset() { p_.reset(); }

private:
    T& deref() const {
        T* p = get();
        if (!p) throw MissingRef(this);
        return *p;
    }
    std::weak_ptr<T> p_;
};

// Entry i of a scene array; an index outside the array is a missing reference of that array's field.
template <class T>
const Ref<T>& at(const std::vector<Ref<T>>& v, long i) {
    if (i < 0 || static_cast<size_t>(i) >= v.size()) throw MissingRef(&v, "array index out of range");
    return v[static_cast<size_t>(i)];
}

}  // namespace eng
