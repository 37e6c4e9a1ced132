#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

class CNotebook;

// The editor's cut, copy and paste: the clipboard carries an excerpt in
// the private format (drawings as their storage links) and as plain
// markdown for other programs (drawings as PNG links); pasting prefers an
// image, then the private format, then text.

// Copies the selection (or the range between the insertion point and a
// mark named "anchor"); deletes it afterwards when asked. The drawings'
// PNGs are painted when a program asks for plain text.
void CopySelectionToClipboard(GtkTextBuffer* buffer, GtkClipboard* clipboard, bool deleteAfterwards,
                              bool interactive, bool defaultEditable);
// Copies ink as one drawing, given by its storage link, the way a copied
// drawing travels.
void CopyInkToClipboard(GtkTextBuffer* buffer, GtkClipboard* clipboard, std::shared_ptr<const std::string> link);
// Pastes into the view at the insertion point, replacing the selection.
// Asks the clipboard and returns at once: the paste lands when the answer
// comes, where it was asked for, unless the view's text was put in anew
// (another note) or became read-only meanwhile. A read-only view asks for
// nothing.
void PasteClipboard(GtkTextView* view);
// Pastes still waiting for the clipboard's answer.
int PendingPastes();

// Writes the image as ".images/<digest>.png" beside the open note and
// returns the markdown to insert; "" (and nothing written) with no note open.
std::string StorePastedImage(CNotebook& notebook, GdkPixbuf* image);
// The file name an image is stored under: 16 hex digits of the SHA-1 of
// its pixels, then ".png".
std::string PastedImageName(GdkPixbuf* image);

// Lets files dropped from a file manager in: see DroppedFilesText.
void InstallFileDrops(GtkTextView* view);
// What a drop of files from a file manager inserts: images as pasted
// images, ".md" files as links relative to the open note; other files
// insert nothing.
std::string DroppedFilesText(CNotebook& notebook, const std::vector<std::string>& uris);
// The path of `file` relative to `directory` (both absolute).
std::string RelativePath(const std::string& directory, const std::string& file);
