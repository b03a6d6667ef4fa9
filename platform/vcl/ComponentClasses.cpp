// The registry of component classes that form descriptions name: a factory
// for each name, and the name of each class for the reader's errors.
#include "Forms.h"

#include <map>
#include <typeindex>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#endif

namespace vcl {

namespace {

struct CaselessLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return CompareText(a, b) < 0;
    }
};

struct Registry {
    std::map<std::string, TComponentFactory, CaselessLess> factories;
    std::map<std::type_index, std::string> names;

    template <class T> void Add(const std::string& name) {
        factories[name] = [](TComponent* owner) -> TComponent* { return new T(owner); };
        names[typeid(T)] = name;
    }
};

// Made on first use, with the library's own classes already in, so that no
// static initialiser order matters.
Registry& ComponentClasses() {
    static Registry registry = [] {
        Registry classes;
        classes.Add<TLabel>("TLabel");
        classes.Add<TButton>("TButton");
        classes.Add<TListBox>("TListBox");
        classes.Add<TTimer>("TTimer");
        classes.names[typeid(TComponent)] = "TComponent";
        classes.names[typeid(TControl)] = "TControl";
        classes.names[typeid(TForm)] = "TForm";
        return classes;
    }();
    return registry;
}

std::string CompilerTypeName(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && name != nullptr)
        return name.get();
#endif
    return type.name();
}

} // namespace

void RegisterComponentClass(const std::string& className, TComponentFactory factory,
                            const std::type_info& type) {
    Registry& classes = ComponentClasses();
    classes.factories[className] = factory;
    classes.names[type] = className;
}

TComponentFactory FindComponentClass(const std::string& className) {
    const auto& factories = ComponentClasses().factories;
    const auto it = factories.find(className);
    return it == factories.end() ? nullptr : it->second;
}

std::string ComponentClassName(const std::type_info& type) {
    const auto& names = ComponentClasses().names;
    const auto it = names.find(type);
    return it == names.end() ? CompilerTypeName(type) : it->second;
}

} // namespace vcl
