#include "Signature.h"

#include "Form.h"
#include "Md5.h"
#include "Refusal.h"

namespace sim {

std::string_view Signature::salt()
{
    return "VORTEXPLANE";
}

std::string Signature::digest(std::string_view word, std::string_view timestamp)
{
    std::string source;
    source.reserve(2 * salt().size() + word.size() + timestamp.size());
    source += salt();
    source += word;
    source += timestamp;
    source += salt();
    return Md5::hex(source);
}

bool Signature::timestampWellFormed(std::string_view timestamp)
{
    if (timestamp.size() != 14)
        return false;
    for (char c : timestamp)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void Signature::verify(const Form& form, std::string_view word)
{
    const std::string timestamp = form.value("timestamp");
    const std::string sent = form.value("digest");
    if (!timestampWellFormed(timestamp) || !Md5::isHex32(sent) || sent != digest(word, timestamp))
        throw Refusal(Refusal::Sign);
}

} // namespace sim
