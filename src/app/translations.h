#pragma once

#include <string>

// Quillon's message catalogues: the window's texts in the user's language.
// Messages on standard output and error stay English: they are diagnostics.

// The folder holding <language>/LC_MESSAGES/quillon.mo: the catalogues of
// the build the program at `program` belongs to when run from the tree
// (`devel`), else the locale folder of the prefix it was installed to,
// else the one the build was configured for.
std::string CatalogueFolder(bool devel, const std::string& program);

// Takes the user's locale and binds the "quillon" domain as the default
// one, so that interface descriptions are translated too. Call it before
// any translated text is made, and again after LANGUAGE changed.
void SetUpTranslations();
