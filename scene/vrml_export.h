// Writing the scene of the last run and its recorded motion as a VRML 2.0 world: the background
// and default lights, every visible object reachable from the script's variables, and one
// interpolator per object and kind of motion, driven by a time sensor that starts on a click.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "script/math3d.h"

class CRootContext;

// Writes the whole world to `out` (imbued with the classic locale first, so numbers always use a
// '.'), with `title` (the document's name) in its WorldInfo. The stream's failure exception, when
// its mask asks for one, ends the writing.
void WriteVrmlWorld(std::ostream& out, const std::wstring& title, CRootContext& root);

// How writing a world into a file ended.
enum class VrmlFileResult {
  Written,
  // The file could not be opened or created.
  OpenFailed,
  // A write failed; a file that was there stays as it was.
  WriteFailed,
};
// Writes the world into the file at `path`, as the export command does: a file there is replaced
// only once the whole world is written.
VrmlFileResult WriteVrmlFile(const std::string& path, const std::wstring& title, CRootContext& root);
// The texts the export command shows for a failed open and a failed write.
const wchar_t* VrmlFileResultText(VrmlFileResult result);

// A text as a quoted VRML string: '"' and '\' are escaped.
std::string VrmlQuoted(const std::wstring& text);

// The points with the given numbers, in that order, as one VRML MFVec3f value: "x y -z" each (VRML
// is right-handed), separated by ", ", numbers as printf's %g. A Coordinate node and the key
// values that move it are written with it, so both agree to the digit.
std::string VrmlPointList(const std::vector<Vector3>& points, const std::vector<int>& numbers);
