#pragma once
// Writing a document's edits over the text it was read from, so that what its reader did not
// take in (attributes and elements it does not know, records it skipped) goes back unchanged.
//
// Three texts meet: `read`, the server's text as it was read; `understood`, the print of the
// document right after that read (what the reader made of it); `printed`, the print of the
// document now, with the operator's edits. The difference from `understood` to `printed` is
// applied to `read`:
// - an attribute the document prints takes the printed value where it stood (a value the
//   reader cut to its range goes back as cut); one the edit removed goes; one the reader does
//   not know stays;
// - an element is matched between the three by its name and its key attribute (the rule's),
//   repeated keys in order; an element the reader skipped (unknown, a repeated record it does
//   not keep, a number out of its range) stays where it stood; one the edit removed goes, and
//   with it the repeated records of its key that the reader skipped; one the edit added is
//   placed where the print has it;
// - the elements follow the print's order; what stays unmatched follows the element it stood
//   after in `read`.
// Text content and comments of `read` stay as they are. Qt-free and thread-free.

#include <cstddef>
#include <string>

namespace xmlmerge {

// How the reader treats two elements of one name and key under one parent.
enum class Repeats {
    Each,     // each is read (a list): matched in order
    LastRead  // the later replaces the earlier: only the last is read
};

// The matching rule of the elements of one name (in one document the names are unique).
struct Rule {
    const char* element;
    const char* key;  // the attribute that identifies it among its siblings; null: none
    Repeats repeats;
    // The reader gives an element of a repeated key a new one: the understood element left
    // without a match in `read` is matched to one left over there, in order.
    bool renumbered;
};

struct Rules {
    const Rule* rules;
    std::size_t count;
};

// A merge that could not be made: a text that is not XML, or roots of other names.
constexpr int kNotMerged = -103;

// Merges as above into *out (with the print's declaration): 0, or kNotMerged. An empty `read`
// gives `printed` unchanged.
int Merge(const std::string& read, const std::string& understood, const std::string& printed,
          const Rules& rules, std::string* out);

}  // namespace xmlmerge
