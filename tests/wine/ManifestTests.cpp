// The application manifest as Windows finds it in the built Snipwood.exe:
// read from the executable's resources with the system's resource loader and
// checked entry by entry, each in the XML namespace that Windows looks for it
// in (an entry in another namespace is silently ignored). The test script can
// name further builds of the program (the 32-bit one, where the suite runs
// from the 64-bit build) in SNIPWOOD_MORE_PROGRAMS, separated by ';'.
#include "SnipwoodProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace winetest;

namespace {

constexpr char AssemblyV1[] = "urn:schemas-microsoft-com:asm.v1";
constexpr char AssemblyV3[] = "urn:schemas-microsoft-com:asm.v3";
constexpr char Compatibility[] = "urn:schemas-microsoft-com:compatibility.v1";
constexpr char Settings2005[] = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr char Settings2016[] = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";
constexpr char Settings2019[] = "http://schemas.microsoft.com/SMI/2019/WindowsSettings";

// The manifest that CreateProcess reads (type RT_MANIFEST, identifier 1);
// "" when there is none.
std::string ManifestOf(const std::string& program) {
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return "";
    std::string text;
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
        HGLOBAL loaded = LoadResource(module, found);
        const auto* bytes = static_cast<const char*>(LockResource(loaded));
        if (bytes)
            text.assign(bytes, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

// An element of the manifest: where it stands (the names of its ancestors
// and its own, joined by '/'), its namespace, its attributes and its text.
struct Element {
    std::string path;
    std::string space;
    std::map<std::string, std::string> attributes;
    std::string text;
};

// Enough XML for a manifest: elements, attributes in either quote, default
// namespaces (xmlns="..."), text; declarations and comments are skipped.
// Prefixed names are kept with their prefix, so an entry written with a
// prefix is not taken for one without.
std::vector<Element> ParseManifest(const std::string& xml) {
    std::vector<Element> elements;
    std::vector<std::size_t> open; // indices into `elements`
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < xml.size() && std::isspace(static_cast<unsigned char>(xml[at])))
            ++at;
    };
    const auto readName = [&] {
        const std::size_t start = at;
        while (at < xml.size() && !std::isspace(static_cast<unsigned char>(xml[at])) &&
               xml[at] != '=' && xml[at] != '>' && xml[at] != '/')
            ++at;
        return xml.substr(start, at - start);
    };
    while (at < xml.size()) {
        if (xml[at] != '<') {
            const std::size_t next = std::min(xml.find('<', at), xml.size());
            if (!open.empty())
                elements[open.back()].text += xml.substr(at, next - at);
            at = next;
            continue;
        }
        if (xml.compare(at, 4, "<!--") == 0) {
            at = std::min(xml.find("-->", at), xml.size() - 3) + 3;
            continue;
        }
        if (xml.compare(at, 2, "<?") == 0) {
            at = std::min(xml.find("?>", at), xml.size() - 2) + 2;
            continue;
        }
        if (xml.compare(at, 2, "</") == 0) {
            if (!open.empty())
                open.pop_back();
            at = std::min(xml.find('>', at), xml.size() - 1) + 1;
            continue;
        }
        ++at;
        Element element;
        const std::string name = readName();
        element.path = open.empty() ? name : elements[open.back()].path + "/" + name;
        element.space = open.empty() ? "" : elements[open.back()].space;
        bool closed = false;
        for (;;) {
            skipBlanks();
            if (at >= xml.size())
                break;
            if (xml[at] == '>') {
                ++at;
                break;
            }
            if (xml[at] == '/') {
                closed = true;
                ++at;
                continue;
            }
            const std::string attribute = readName();
            skipBlanks();
            std::string value;
            if (at < xml.size() && xml[at] == '=') {
                ++at;
                skipBlanks();
                const char quote = at < xml.size() ? xml[at] : '"';
                const std::size_t end = std::min(xml.find(quote, at + 1), xml.size());
                value = xml.substr(at + 1, end - at - 1);
                at = end + 1;
            }
            if (attribute == "xmlns")
                element.space = value;
            else
                element.attributes[attribute] = value;
        }
        elements.push_back(element);
        if (!closed)
            open.push_back(elements.size() - 1);
    }
    for (Element& element : elements) {
        const auto first = element.text.find_first_not_of(" \t\r\n");
        const auto last = element.text.find_last_not_of(" \t\r\n");
        element.text =
            first == std::string::npos ? "" : element.text.substr(first, last - first + 1);
    }
    return elements;
}

std::vector<const Element*> Find(const std::vector<Element>& elements, const std::string& path,
                                 const std::string& space) {
    std::vector<const Element*> found;
    for (const Element& element : elements)
        if (element.path == path && element.space == space)
            found.push_back(&element);
    return found;
}

// One setting of windowsSettings: its element, namespace and text.
struct Setting {
    const char* name;
    const char* space;
    const char* text;
};

constexpr Setting Settings[] = {
    {"activeCodePage", Settings2019, "UTF-8"},
    {"longPathAware", Settings2016, "true"},
    {"dpiAware", Settings2005, "false"},
    {"dpiAwareness", Settings2016, "unaware"},
};

// Windows 7, 8, 8.1, and 10 (also 11, which has no identifier of its own).
const std::vector<std::string> SupportedSystems = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
};

void CheckManifest(const std::string& program) {
    SCOPED_TRACE(program);
    const std::string manifest = ManifestOf(program);
    ASSERT_FALSE(manifest.empty()) << "no manifest resource";
    const std::vector<Element> elements = ParseManifest(manifest);
    ASSERT_EQ(Find(elements, "assembly", AssemblyV1).size(), 1u) << manifest;
    EXPECT_EQ(Find(elements, "assembly", AssemblyV1)[0]->attributes.at("manifestVersion"), "1.0");

    for (const Setting& setting : Settings) {
        const auto found =
            Find(elements, std::string("assembly/application/windowsSettings/") + setting.name,
                 setting.space);
        ASSERT_EQ(found.size(), 1u) << setting.name << " in " << setting.space;
        EXPECT_EQ(found[0]->text, setting.text) << setting.name;
    }
    // windowsSettings itself in the namespace that holds it.
    EXPECT_EQ(Find(elements, "assembly/application/windowsSettings", AssemblyV3).size(), 1u);

    const auto controls =
        Find(elements, "assembly/dependency/dependentAssembly/assemblyIdentity", AssemblyV1);
    ASSERT_EQ(controls.size(), 1u);
    const std::map<std::string, std::string> commonControls = {
        {"type", "win32"},
        {"name", "Microsoft.Windows.Common-Controls"},
        {"version", "6.0.0.0"},
        {"processorArchitecture", "*"},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"},
    };
    EXPECT_EQ(controls[0]->attributes, commonControls);

    const auto level =
        Find(elements, "assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel",
             AssemblyV3);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0]->attributes.at("level"), "asInvoker");
    EXPECT_EQ(level[0]->attributes.at("uiAccess"), "false");

    std::vector<std::string> systems;
    for (const Element* system :
         Find(elements, "assembly/compatibility/application/supportedOS", Compatibility))
        systems.push_back(system->attributes.at("Id"));
    std::sort(systems.begin(), systems.end());
    std::vector<std::string> expected = SupportedSystems;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(systems, expected);
}

std::vector<std::string> MorePrograms() {
    std::vector<std::string> programs;
    const char* list = std::getenv("SNIPWOOD_MORE_PROGRAMS");
    std::string rest = list ? list : "";
    while (!rest.empty()) {
        const auto cut = rest.find(';');
        if (cut != 0)
            programs.push_back(WindowsPath(rest.substr(0, cut)));
        rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    return programs;
}

} // namespace

TEST(Manifest, TheProgramCarriesEveryEntry) {
    CheckManifest(SnipwoodPath());
}

TEST(Manifest, OtherBuildsOfTheProgramCarryEveryEntry) {
    const std::vector<std::string> programs = MorePrograms();
    if (programs.empty())
        GTEST_SKIP() << "no other build named in SNIPWOOD_MORE_PROGRAMS";
    for (const std::string& program : programs)
        CheckManifest(program);
}

// The reader finds what it is meant to and no more: an entry in the wrong
// namespace or place does not count.
TEST(Manifest, TheReaderKeepsNamespacesAndPlaces) {
    const std::vector<Element> elements = ParseManifest(
        R"(<?xml version="1.0"?><!-- <assembly> --><assembly xmlns="a" v='1'>)"
        R"(<application xmlns="b"><windowsSettings><x xmlns="c"> on </x><y/></windowsSettings>)"
        R"(</application><x>off</x></assembly>)");
    ASSERT_EQ(elements.size(), 6u);
    EXPECT_EQ(Find(elements, "assembly", "a")[0]->attributes.at("v"), "1");
    ASSERT_EQ(Find(elements, "assembly/application/windowsSettings/x", "c").size(), 1u);
    EXPECT_EQ(Find(elements, "assembly/application/windowsSettings/x", "c")[0]->text, "on");
    EXPECT_TRUE(Find(elements, "assembly/application/windowsSettings/x", "b").empty());
    EXPECT_EQ(Find(elements, "assembly/application/windowsSettings/y", "b").size(), 1u);
    EXPECT_EQ(Find(elements, "assembly/x", "a")[0]->text, "off");
}
