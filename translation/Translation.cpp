/*
 * Translates German interface texts to English while English is chosen, using a table built once
 * from translationPairs. A text is tried whole, then as a row with one free part, with its
 * surrounding blanks set aside, with its numbers replaced by "#", without a final point, and by a
 * known prefix. Multi-line texts are split into lines and bullets, and other texts into separated
 * segments, which are translated one by one. Depth limits bound the mutual recursion of
 * singlePhrase and fullTranslation. tr caches results and returns the text unchanged when English
 * is off or no rule matches.
 */
#include "translation/Translation.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>

namespace vrn
{
namespace
{

// Written by setLanguage and read by tr and isEnglish. It is atomic, so another thread may read it
// while it changes.
std::atomic<bool> english{false};

// A row with "{}" in both texts: the German text around a free part (a path, a name) that is
// taken over as it is.
struct FreePartRow
{
    juce::String before, after, englishBefore, englishAfter;
};

// Built from translationPairs on first use: the exact lookup, plus two lists derived from its
// keys, each sorted so that longer entries are tried first.
struct Table
{
    std::unordered_map<std::string, juce::String> lookup;
    std::vector<juce::String> prefixes;  // longest first
    std::vector<FreePartRow> freeParts;   // longest fixed text first

    Table()
    {
        const auto& pairs = translationPairs();
        lookup.reserve(pairs.size());
        for (const auto& pair : pairs)
            lookup.emplace(pair.german, juce::String::fromUTF8(pair.english));
        // Walks the map, so for a duplicated German key only the first pair kept by emplace
        // counts. Keys containing "{}" become free-part rows. Keys longer than three characters
        // that end in a space and have no "#" become prefixes.
        for (const auto& [key, value] : lookup)
        {
            const auto text = juce::String::fromUTF8(key.c_str());
            if (text.contains("{}"))
                freeParts.push_back({text.upToFirstOccurrenceOf("{}", false, false),
                                     text.fromFirstOccurrenceOf("{}", false, false),
                                     value.upToFirstOccurrenceOf("{}", false, false),
                                     value.fromFirstOccurrenceOf("{}", false, false)});
            else if (text.length() > 3 && text.endsWithChar(' ') && !text.containsChar('#'))
                prefixes.push_back(text);
        }
        // Sorted longest first, so the longest matching prefix wins; stable_sort keeps entries of
        // equal length in map order.
        std::stable_sort(prefixes.begin(), prefixes.end(),
                         [](const juce::String& a, const juce::String& b) { return a.length() > b.length(); });
        std::stable_sort(freeParts.begin(), freeParts.end(), [](const FreePartRow& a, const FreePartRow& b) {
            return a.before.length() + a.after.length() > b.before.length() + b.after.length();
        });
    }

    const juce::String* find(const juce::String& text) const
    {
        const auto found = lookup.find(text.toStdString());
        return found == lookup.end() ? nullptr : &found->second;
    }
};

const Table& table()
{
    // A function-local static, built once on the first call, with thread-safe initialisation.
    static const Table instance;
    return instance;
}

juce::String fullTranslation(const juce::String& text, int depth);

bool isDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// A text as UTF-32 and back: walking and cutting by index then costs what the part costs, never
// a walk from the start of the UTF-8 text (which made long texts quadratic).
std::u32string toUtf32(const juce::String& text)
{
    std::u32string result;
    result.reserve(static_cast<size_t>(text.length()));
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        result.push_back(static_cast<char32_t>(*p));
    return result;
}

// Copies the range into a string so that it is zero-terminated before JUCE reads it as UTF-32.
juce::String fromUtf32(const char32_t* begin, const char32_t* end)
{
    std::u32string part(begin, end);
    return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::CharPointer_UTF32::CharType*>(part.c_str())));
}

// White space as the C locale knows it, whatever locale the process runs in.
bool isBlank(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Drops blanks from both ends, or only from the start when end is false. Returns the text itself
// when nothing was trimmed.
juce::String trimmed(const juce::String& text, bool end = true)
{
    const auto chars = toUtf32(text);
    size_t first = 0, last = chars.size();
    while (first < last && isBlank(chars[first]))
        ++first;
    while (end && last > first && isBlank(chars[last - 1]))
        --last;
    if (first == 0 && last == chars.size())
        return text;
    return fromUtf32(chars.data() + first, chars.data() + last);
}

// The placeholder key of a text ("#" for each number) and its numbers as written in English
// (decimal comma as a point, the minus sign U+2212 as a hyphen-minus).
void placeholderKey(const juce::String& text, juce::String& keyText, juce::StringArray& numbers)
{
    // For "Gain −3,5 dB" the key is "Gain # dB" and numbers holds "-3.5". A sign counts only
    // before a digit, and a comma or point only between digits, so "1, 2" gives the key "#, #" and
    // two numbers.
    const auto chars = toUtf32(text);
    const size_t length = chars.size();
    std::u32string key;
    key.reserve(length);
    for (size_t i = 0; i < length;)
    {
        const char32_t c = chars[i];
        const bool sign = (c == '+' || c == '-' || c == 0x2212) && i + 1 < length && isDigit(static_cast<juce::juce_wchar>(chars[i + 1]));
        if (!isDigit(static_cast<juce::juce_wchar>(c)) && !sign)
        {
            key.push_back(c);
            ++i;
            continue;
        }
        std::string number;
        if (sign)
        {
            number.push_back(c == 0x2212 ? '-' : static_cast<char>(c));
            ++i;
        }
        while (i < length)
        {
            if (isDigit(static_cast<juce::juce_wchar>(chars[i])))
                number.push_back(static_cast<char>(chars[i++]));
            else if ((chars[i] == ',' || chars[i] == '.') && i + 1 < length && isDigit(static_cast<juce::juce_wchar>(chars[i + 1])))
            {
                number.push_back('.');
                ++i;
            }
            else
                break;
        }
        numbers.add(number);
        key.push_back('#');
    }
    keyText = fromUtf32(key.data(), key.data() + key.size());
}

// Returns the first rule's result that matches, or the text itself. Exact and free-part matches
// are tried at any depth; the recursive rules after them stop once depth exceeds 4.
juce::String singlePhrase(const juce::String& text, int depth)
{
    const auto& t = table();
    if (const auto* exact = t.find(text))
        return *exact;
    // The free part must be at least one character, so the text must be longer than the row's two
    // fixed parts together. With before "A " and after " B", the text "A x B" becomes
    // englishBefore + "x" + englishAfter.
    for (const auto& row : t.freeParts)
        if (text.length() > row.before.length() + row.after.length() && text.startsWith(row.before)
            && text.endsWith(row.after))
            return row.englishBefore
                   + text.substring(row.before.length(), text.length() - row.after.length()) + row.englishAfter;
    const auto core = trimmed(text);
    if (core.isEmpty() || depth > 4)
        return text;

    // Blanks around the text are kept as they are and only the inner part is translated; lead
    // counts the leading blanks.
    if (core.length() != text.length())
    {
        const int lead = text.length() - trimmed(text, false).length();
        return text.substring(0, lead) + singlePhrase(core, depth + 1) + text.substring(lead + core.length());
    }

    juce::String key;
    juce::StringArray numbers;
    placeholderKey(text, key, numbers);
    // The pattern's "#" marks are filled with the numbers in order. A pattern with more marks than
    // there are numbers keeps the extra "#".
    if (!numbers.isEmpty())
        if (const auto* pattern = t.find(key))
        {
            juce::String result;
            int next = 0;
            for (auto p = pattern->getCharPointer(); !p.isEmpty(); ++p)
            {
                if (*p == '#' && next < numbers.size())
                    result += numbers[next++];
                else
                    result += juce::String::charToString(*p);
            }
            return result;
        }

    // A final point is set aside and put back only when the stem translates.
    if (text.endsWithChar('.') && text.length() > 2)
    {
        const auto stem = text.dropLastCharacters(1);
        const auto translated = singlePhrase(stem, depth + 1);
        if (translated != stem)
            return translated + ".";
    }

    // Every prefix came from the lookup's keys, so find never returns null here. The rest of the
    // text goes through fullTranslation and may itself be made of lines or segments.
    for (const auto& prefix : t.prefixes)
        if (prefix.length() < text.length() && text.startsWith(prefix))
            return *t.find(prefix) + fullTranslation(text.substring(prefix.length()), depth + 1);

    return text;
}

// Splits at every occurrence of separator and keeps empty parts: "a\n\nb" split on "\n" gives "a",
// "" and "b".
juce::StringArray splitAt(const juce::String& text, const juce::String& separator)
{
    const auto chars = toUtf32(text);
    const auto sep = toUtf32(separator);
    juce::StringArray parts;
    size_t start = 0;
    for (auto at = chars.find(sep); at != std::u32string::npos; at = chars.find(sep, start))
    {
        parts.add(fromUtf32(chars.data() + start, chars.data() + at));
        start = at + sep.size();
    }
    parts.add(fromUtf32(chars.data() + start, chars.data() + chars.size()));
    return parts;
}

juce::String fullTranslation(const juce::String& text, int depth)
{
    // Past depth 5 the text is returned as it is.
    if (text.isEmpty() || depth > 5)
        return text;

    // Multi-line texts are translated line by line; a leading bullet followed by two spaces is
    // kept in front of the line's own translation.
    if (text.containsChar('\n'))
    {
        const juce::String bullet = juce::String::fromUTF8("\xe2\x80\xa2  ");
        auto lines = splitAt(text, "\n");
        for (auto& line : lines)
            line = line.startsWith(bullet) ? bullet + fullTranslation(line.substring(bullet.length()), depth + 1)
                                           : fullTranslation(line, depth + 1);
        return lines.joinIntoString("\n");
    }

    if (const auto single = singlePhrase(text, depth); single != text)
        return single;

    // Separators are tried widest first, so the two-space dot is split before the one-space dot
    // gets a chance. The first separator under which any segment changes wins, and segments that
    // did not match stay as they were.
    for (const auto& separator : {juce::String::fromUTF8("  \xc2\xb7  "), juce::String::fromUTF8(" \xc2\xb7 "), juce::String(", ")})
    {
        if (!text.contains(separator))
            continue;
        auto segments = splitAt(text, separator);
        bool changed = false;
        for (auto& segment : segments)
        {
            const auto translated = singlePhrase(segment, depth + 1);
            changed = changed || translated != segment;
            segment = translated;
        }
        if (changed)
            return segments.joinIntoString(separator);
    }
    return text;
}

}  // namespace

juce::String tr(const juce::String& text)
{
    if (!english.load() || text.isEmpty())
        return text;
    // Results are cached by input text, and the cache is emptied once it holds more than 4000
    // entries, which keeps it bounded.
    static std::unordered_map<std::string, juce::String> cache;
    const auto key = text.toStdString();
    if (const auto cached = cache.find(key); cached != cache.end())
        return cached->second;
    const auto result = fullTranslation(text, 0);
    if (cache.size() > 4000)
        cache.clear();
    cache.emplace(key, result);
    return result;
}

void setLanguage(const juce::String& code)
{
    // Only "en" switches to English; any other code switches back to the untranslated texts.
    english.exchange(code == "en");
}

bool isEnglish()
{
    return english.load();
}

}  // namespace vrn
