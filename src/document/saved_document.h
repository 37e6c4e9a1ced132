#pragma once

#include <glib.h>

#include <memory>
#include <string>

#include "document/note_sync.h"

// What the saver needs of the text it keeps on disk: its bytes, a way to
// put the file's bytes back in, and when it changed and was last touched.
// Times are monotonic microseconds (g_get_monotonic_time).
class ISavedDocument {
public:
  // The first and the latest change not yet saved; `last` is 0 when there
  // is none. A change while `last` is 0 starts a new `first`.
  struct SChangeTimes {
    gint64 first = 0;
    gint64 last = 0;
  };

  virtual ~ISavedDocument() = default;

  // The text as the note's file keeps it.
  virtual std::string SerializeText() const = 0;
  // Replaces the whole text by a note's bytes (valid UTF-8), as no step the
  // user can undo. With `keepLine` the cursor stays on its line (or goes
  // to the end when that line is gone); otherwise it goes to the start.
  virtual void LoadText(const std::string& bytes, bool keepLine) = 0;
  virtual SChangeTimes ChangeTimes() const = 0;
  virtual void SetChangeTimes(const SChangeTimes& times) = 0;
  // Whether the user may change the text.
  virtual void SetReadOnly(bool readOnly) = 0;
  // The user's latest key or click, 0 when none: a reload waits while the
  // user is at work.
  virtual gint64 LastInput() const = 0;

  // The note's file as last read or written, and its bytes (none when no
  // note is known): what tells another program's change from the user's.
  struct SSynced {
    note_sync::SFileIdentity identity;
    std::shared_ptr<const std::string> bytes;
  };
  virtual const SSynced& Synced() const = 0;
  virtual void SetSynced(SSynced synced) = 0;
  // The saver's news: the note's file holds the document's text now, or
  // the document was read again from another program's version.
  virtual void Saved(const std::string& notePath) = 0;
  virtual void Reloaded() = 0;
};
