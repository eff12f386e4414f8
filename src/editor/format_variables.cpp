/*
 * Expands a format such as "%(line) in %(lang)" into text of bounded length. Compile-time checks
 * on the name table let a slot's number serve as its index into FormatVariables.
 * setLanguageVariables fills the values of the language slots, and expandFormat scans the format
 * once, gathering values and plain characters in a BoundedText. Matching uses the names held in
 * the slots passed in, so these must be set before expansion.
 */
#include "editor/format_variables.h"

#include "util/ascii.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace quillcast {

namespace {

constexpr bool eachSlotAtItsIndex()
{
    // A row left out of the table is caught too: the array is filled up with zeroed rows, whose
    // slot is file (0) at an index above 0.
    for (std::size_t i = 0; i < formatVariableCount; ++i) {
        if (slotIndex(formatVariableTable[i].slot) != i)
            return false;
    }
    return true;
}

// expandFormat takes the first name that starts the rest of the format, so the order of the
// slots matters only if one name begins another.
constexpr bool noNameBeginsAnother()
{
    for (const FormatVariableName& a : formatVariableTable) {
        for (const FormatVariableName& b : formatVariableTable) {
            if (a.slot != b.slot && b.name.starts_with(a.name))
                return false;
        }
    }
    return true;
}

static_assert(eachSlotAtItsIndex());
static_assert(noNameBeginsAnother());

// Length of the UTF-8 sequence that starts at text[0]; a stray or cut-off sequence ends
// where its continuation bytes end.
std::size_t characterLength(std::string_view text)
{
    // The text must not be empty. The bytes E2 82 41 announce three but give 2, as 41 is no
    // continuation byte; a lone 82 gives 1, so callers always move forward.
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t expected = 1;
    if (lead >= 0xC0 && lead <= 0xDF)
        expected = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        expected = 3;
    else if (lead >= 0xF0 && lead <= 0xF7)
        expected = 4;
    std::size_t length = 1;
    while (length < expected && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

// Appends whole characters until one does not fit; after that nothing is ever appended.
class BoundedText {
public:
    explicit BoundedText(std::size_t maximumBytes) noexcept : maximumBytes_(maximumBytes) {}

    void append(std::string_view text)
    {
        while (!full_ && !text.empty()) {
            const std::size_t length = characterLength(text);
            // With a limit of 4, "abc" and then a two-byte character would make 5, so the text
            // stays at 3 bytes. A later "d" would fit but is dropped, which keeps the result an
            // unbroken beginning of the full expansion.
            if (text_.size() + length > maximumBytes_) {
                full_ = true;
                return;
            }
            text_.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }

    std::string& text() noexcept { return text_; }

private:
    const std::size_t maximumBytes_;
    std::string text_;
    bool full_ = false;
};

} // namespace

void setLanguageVariables(FormatVariables& slots, const LanguageImage& language)
{
    const auto set = [&slots, &language](FormatSlot slot, FormatSlot articleSlot, std::string name) {
        // Built first, because the next line moves name away.
        slots[slotIndex(articleSlot)].value = language.article + ' ' + name;
        slots[slotIndex(slot)].value = std::move(name);
    };
    std::string lower = language.name;
    std::ranges::transform(lower, lower.begin(), asciiLower<char>);
    std::string capitalised = lower;
    if (!capitalised.empty())
        capitalised.front() = asciiUpper(capitalised.front());
    std::string upper = lower;
    std::ranges::transform(upper, upper.begin(), asciiUpper<char>);
    set(FormatSlot::lang, FormatSlot::articleLang, std::move(lower));
    set(FormatSlot::capitalisedLang, FormatSlot::articleCapitalisedLang, std::move(capitalised));
    set(FormatSlot::upperLang, FormatSlot::articleUpperLang, std::move(upper));
}

void expandFormat(const FormatVariables& slots, std::string& out, std::string_view format,
                  std::size_t maximumBytes)
{
    BoundedText result(maximumBytes);
    std::string_view rest = format;
    while (!rest.empty()) {
        const FormatVariable* match = nullptr;
        if (rest.size() > 2 && rest.starts_with("%(")) {
            for (const FormatVariable& slot : slots) {
                // An empty name starts every text and would remove nothing from rest, so the loop
                // would never end.
                if (!slot.name.empty() && rest.starts_with(slot.name)) {
                    match = &slot;
                    break;
                }
            }
        }
        if (match != nullptr) {
            // The value is not scanned again: a "%(line)" inside it stays as text.
            result.append(match->value);
            rest.remove_prefix(match->name.size());
        } else {
            const std::size_t length = characterLength(rest);
            // An unknown name comes out as written: from "%(x)" first the "%", then the rest one
            // character at a time.
            result.append(rest.substr(0, length));
            rest.remove_prefix(length);
        }
    }
    out = std::move(result.text());
}

} // namespace quillcast
