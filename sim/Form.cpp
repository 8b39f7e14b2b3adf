/*
 * Splits a form body on '&' into key/value pairs, keeping their order, and decodes '+' and percent
 * escapes in each key and value. Lookups scan that list from the front, so the first occurrence of
 * a key decides both has() and value().
 */
#include "Form.h"

namespace sim {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string Form::decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // '+' stands for a space, so a literal plus has to arrive as "%2B".
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
                   && hexValue(text[i + 2]) >= 0) {
            // Two valid hex digits make one byte: "%2B" gives 2*16+11 = 43, a '+'. The test above
            // needs both digits present, so "%4" at the end or "%zz" is kept literally.
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            // Skips the two digits just read. The loop's own ++i then moves past them.
            i += 2;
        } else {
            // A stray "%" is kept as it is rather than refused.
            out.push_back(c);
        }
    }
    return out;
}

Form Form::parse(std::string_view body)
{
    Form form;
    size_t start = 0;
    // Uses <= so that the piece after the last '&' is still visited. An empty body gives one empty
    // piece and no fields.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view piece = body.substr(start, end - start);
        // Empty pieces, as in "a=1&&b=2" or after a trailing '&', are skipped.
        if (!piece.empty()) {
            // Only the first '=' splits, so "k=a=b" gives the value "a=b". With no '=', substr(0,
            // npos) takes the whole piece as the key.
            const size_t eq = piece.find('=');
            std::string key = decode(piece.substr(0, eq));
            // A piece such as "=x" decodes to an empty key and is dropped with its value.
            if (!key.empty()) {
                if (eq == std::string_view::npos)
                    form.fields_.emplace_back(std::move(key), std::nullopt);
                else
                    form.fields_.emplace_back(std::move(key), decode(piece.substr(eq + 1)));
            }
        }
        start = end + 1;
    }
    return form;
}

bool Form::has(const std::string& key) const
{
    for (const auto& field : fields_)
        if (field.first == key)
            return true;
    return false;
}

std::string Form::value(const std::string& key) const
{
    for (const auto& field : fields_)
        if (field.first == key)
            return field.second.value_or(std::string());
    return std::string();
}

} // namespace sim
