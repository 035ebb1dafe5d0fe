// The shared library's own translation unit. Everything it exports lives in sdk_core, linked in
// whole; the layers above the core (media processors, decode channels, direct device access)
// install themselves here with InstallCoreParts when they join the library.
