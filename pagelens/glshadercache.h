// The GL library's shader cache on disk, under the user's cache folder. The
// library maps the cache's index file into memory and dies of SIGBUS when a
// full file system cannot give it the pages it writes there, at the first
// paint of a window. On a cache folder without room the cache is turned off
// for the run; nothing else changes.
#pragma once

#include <QString>

namespace GlShaderCache {

// Less room than this is no room: the index file alone takes 1.3 MB.
constexpr qint64 kMinRoom = 8 * 1024 * 1024;

// The folder the library keeps its cache in (or would make): the one its
// own variables name, else "mesa_shader_cache" in the cache folder.
QString Folder();
// Turns the cache off when the file system of Folder() has less than
// kMinRoom bytes free; true when it did. To be called before the
// application object, which makes the first GL context.
bool OffWhenNoRoom();

}   // namespace GlShaderCache
