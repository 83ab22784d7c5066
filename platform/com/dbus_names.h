// The syntax of D-Bus names, object paths and type signatures, and how an automation object
// name (a ProgID or a moniker) splits into a bus name and an object path.
#pragma once

#include <string>
#include <vector>

namespace platform {

// A well-known ("org.example.App") or unique (":1.42") bus name.
bool IsValidBusName(const std::wstring& name);
// "/" or "/" followed by elements of letters, digits and '_' separated by single slashes.
bool IsValidObjectPath(const std::wstring& path);
// Splits a signature into its complete types ("ia{sv}" into "i", "a{sv}"); false when it is not
// a valid signature.
bool SplitSignature(const std::string& signature, std::vector<std::string>& types);
// Whether the signature is exactly one complete type.
bool IsSingleCompleteType(const std::string& signature);

// Splits "bus.name" or "bus.name:/object/path" into its bus name and object path; without an
// explicit path the path is "/" followed by the name with dots as slashes (and '-', which paths
// do not allow, as '_'). False when either part is not valid.
bool SplitObjectName(const std::wstring& text, std::wstring& busName, std::wstring& objectPath);

}  // namespace platform
