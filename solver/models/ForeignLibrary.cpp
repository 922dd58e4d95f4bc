/*
 * Opens a shared library from one given folder and looks up procedures in it by name. Load turns
 * the name into a bare one, tries two file names and wraps the first handle that opens; the object
 * owns that handle until it is destroyed.
 */
#include "solver/models/ForeignLibrary.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>

namespace rz::models {

bool TForeignLibrary::IsBareName(const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    return true;
}

std::unique_ptr<TForeignLibrary> TForeignLibrary::Load(const std::string& folder, const std::string& name)
{
    std::string bare = name;
    // Takes off ".dll" in any letter case: "Filter.DLL" becomes "Filter". The bare-name test comes
    // afterwards, because "..dll" would leave ".".
    if (bare.size() > 4) {
        std::string tail = bare.substr(bare.size() - 4);
        for (char& c : tail)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (tail == ".dll")
            bare.resize(bare.size() - 4);
    }
    if (folder.empty() || !IsBareName(bare))
        return nullptr;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::absolute(fs::path(folder), ec);
    if (ec)
        return nullptr;
    for (const std::string& file : {"lib" + bare + ".so", bare + ".so"}) {
        const fs::path p = dir / file;
        if (!fs::is_regular_file(p, ec))
            continue;
        // An absolute path: dlopen never searches for it.
        if (void* h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL))
            return std::unique_ptr<TForeignLibrary>(new TForeignLibrary(h, p.string()));
    }
    return nullptr;
}

// Pointers obtained from Find must not be called after this.
TForeignLibrary::~TForeignLibrary()
{
    if (handle_)
        dlclose(handle_);
}

TForeignLibrary::TProc TForeignLibrary::Find(const std::string& procedure) const
{
    // A NUL inside the name would make dlsym look up a shorter one.
    if (procedure.empty() || procedure.find('\0') != std::string::npos)
        return nullptr;
    return reinterpret_cast<TProc>(dlsym(handle_, procedure.c_str()));
}

} // namespace rz::models
