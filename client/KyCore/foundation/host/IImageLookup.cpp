/*
 * Keeps two independent, unowned library pointers, both null at first; callers must check for null
 * before using either one.
 */
#include "foundation/host/IImageLookup.h"

namespace ky {

namespace {
IImageLookup* g_images = nullptr;
IImageLookup* g_glints = nullptr;
}  // namespace

IImageLookup* imageLibrary() { return g_images; }
void setImageLibrary(IImageLookup* library) { g_images = library; }
IImageLookup* glintLibrary() { return g_glints; }
void setGlintLibrary(IImageLookup* library) { g_glints = library; }

}  // namespace ky
