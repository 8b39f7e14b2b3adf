#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// An application/x-www-form-urlencoded body. A bare key (no "=") is how the client sends a
// JSON null: it is kept as a key without a value and reads as the empty string.
class Form {
public:
    using Field = std::pair<std::string, std::optional<std::string>>;

    static Form parse(std::string_view body);
    static std::string decode(std::string_view text);

    bool has(const std::string& key) const;
    // The value, or "" when the key is missing or bare. The first occurrence wins.
    std::string value(const std::string& key) const;
    const std::vector<Field>& fields() const { return fields_; }

private:
    std::vector<Field> fields_;
};

} // namespace sim
