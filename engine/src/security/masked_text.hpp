#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "security/redact.hpp"
#include "security/security_scanner.hpp"

namespace tarvelline::security {

// A text with its secrets masked as redact_content masks them, and the way
// from a piece of the text to the same piece masked. Views that cut a text
// into parts (chunks, snippets) cut the text as it is, so that a mask never
// moves a boundary or makes a text unparsable, and then show each part
// masked: since every masked character becomes one '*' where it stands, the
// masked form of a piece is the piece of the masked text.
//
// Keeps views of `text` and of `scanner`: both must outlive the object. Use
// from one thread at a time.
class MaskedText {
public:
    MaskedText(const SecurityScanner& scanner, std::string_view text);

    bool masks_anything() const noexcept { return !ranges_.empty(); }

    // `piece`, a view into the text whose ends lie on character boundaries,
    // as the masked text shows it: a view into the masked text, or `piece`
    // itself when nothing is masked.
    std::string_view shown(std::string_view piece) const;

    // `copy` masked, when it is the bytes of the text from `at` on (a line
    // feed of the text may stand as a space in it: a header folded into one
    // line); nothing otherwise.
    std::optional<std::string> masked_copy_at(std::string_view copy, std::size_t at) const;

    // `derived`, a text made of pieces of the text's bytes [begin, end) (a
    // comment without its markers, a name), with the secrets it holds masked:
    // every masked run of that part of the text wherever `derived` holds it
    // whole (a run of a private-key body only as a whole word, since it is one
    // word of the body), and every hit of its own. Once the searches for this
    // text have cost more than a fixed budget (a crafted file full of hits),
    // every further derived text is masked whole.
    std::string masked_derived(std::string_view derived, std::size_t begin, std::size_t end) const;

private:
    // Offset in the masked text of `pos`, a character boundary of the text.
    std::size_t masked_offset(std::size_t pos) const;

    // Bytes that searches of masked runs in derived texts may still compare,
    // for the whole text: ordinary files with secrets use a tiny part of it.
    static constexpr std::size_t kDerivedSearchBudget = std::size_t{1} << 28;

    const SecurityScanner* scanner_;
    std::string_view text_;
    std::vector<MaskedRange> ranges_;
    std::vector<std::size_t> masked_begins_;  // where each range starts in the masked text
    std::vector<std::size_t> masked_ends_;    // and where it ends there
    std::string masked_;
    mutable std::size_t search_budget_;
};

}  // namespace tarvelline::security
