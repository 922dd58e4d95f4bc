#pragma once
// Outside libraries that models call with FOREIGN. They load only from one
// configured folder, and only by a bare name.
#include <memory>
#include <string>

namespace rz::models {

class TForeignLibrary {
public:
    using TProc = void (*)(double*, int32_t, double*, int32_t);

    // Loads lib<name>.so or <name>.so from folder; nullptr when the name is
    // not bare (a separator, "..", empty) or neither file loads. A trailing
    // ".dll" of the name is dropped.
    static std::unique_ptr<TForeignLibrary> Load(const std::string& folder, const std::string& name);
    ~TForeignLibrary();
    TForeignLibrary(const TForeignLibrary&) = delete;
    TForeignLibrary& operator=(const TForeignLibrary&) = delete;

    // The procedure of that name, or nullptr.
    TProc Find(const std::string& procedure) const;
    const std::string& Path() const { return path_; }

    // Whether the name may be used: no path separator, no "..", no NUL.
    static bool IsBareName(const std::string& name);

private:
    TForeignLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_ = nullptr;
    std::string path_;
};

} // namespace rz::models
