// The shared library KyCore is made of its folders' static parts; this file only
// gives the library a translation unit of its own.
namespace ky {
const char* kyCoreLibraryName() { return "KyCore"; }
}  // namespace ky
