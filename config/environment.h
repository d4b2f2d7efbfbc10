// Small wrappers of operating-system services: the environment and the home directory.
#pragma once

#include <optional>
#include <string>

namespace vantorel {

// The value of environment variable `name`, exactly as set (an empty value included);
// nullopt when it is not set.
std::optional<std::string> environmentValue(const std::string& name);

// The current user's home directory: $HOME when set and not empty, else the password
// database's entry for the real user id, else "/"; as cleanPath writes it.
std::string homeDirectory();

// Expands a leading "~" or "~/" to `home`, giving a clean path (cleanPath); other paths are
// returned unchanged.
std::string expandTilde(const std::string& path, const std::string& home);

// `path` without repeated "/", "." components or a trailing "/": "/home//u/./" is "/home/u",
// "//" is "/". ".." stays, since a link may stand before it; an empty path stays empty.
std::string cleanPath(const std::string& path);

}  // namespace vantorel
