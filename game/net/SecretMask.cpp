#include "game/net/SecretMask.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "game/data/EncodeData.h"

namespace game {

namespace {

constexpr int kMaxBase64Depth = 3;  // Base64 inside Base64 inside ... is looked into this deep

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One past the closing quote of the JSON string literal opening at `pos`, or the
// end of the text when it is cut off.
size_t stringEnd(std::string_view text, size_t pos) {
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == '"') return i + 1;
    }
    return text.size();
}

// One past a bare JSON value (number, true, false, null) starting at `pos`.
size_t tokenEnd(std::string_view text, size_t pos) {
    size_t i = pos;
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
    return i;
}

void maskKnown(std::string& text, std::span<const std::string> knownSecrets);
void maskEmailAddresses(std::string& text);
std::string maskByName(std::string_view text, int depth, std::span<const std::string> knownSecrets);

// The replacement for a string value that is Base64 of a text holding secrets: the
// masked text re-encoded, or the mask alone when the Base64 is cut off or broken
// and only a prefix can be read. Empty when there is nothing to mask in it.
std::string maskedBase64(std::string_view content, int depth, std::span<const std::string> knownSecrets) {
    if (depth >= kMaxBase64Depth || content.size() < 4) return {};
    std::string base64;
    base64.reserve(content.size());
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\\') {
            base64 += content[i];
        } else if (i + 1 < content.size() && content[i + 1] == '/') {  // some servers escape "/"
            base64 += '/';
            ++i;
        } else {
            return {};  // any other escape: not Base64
        }
    }
    auto masked = [&](const std::string& decoded) {
        std::string out = maskByName(decoded, depth + 1, knownSecrets);
        maskKnown(out, knownSecrets);
        maskEmailAddresses(out);
        return out;
    };
    if (auto decoded = EncodeData::DecodeBase64(base64)) {
        std::string m = masked(*decoded);
        return m == *decoded ? std::string() : EncodeData::EncodeBase64(m);
    }
    // Broken or cut off: the part that reads as whole Base64 groups decides
    // whether the value goes.
    auto inAlphabet = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; };
    size_t valid = 0;
    while (valid < base64.size() && inAlphabet(base64[valid])) ++valid;
    const size_t len = valid - valid % 4;
    if (len < 4) return {};
    auto prefix = EncodeData::DecodeBase64(std::string_view(base64).substr(0, len));
    if (prefix && masked(*prefix) != *prefix) return std::string(kMaskedValue);
    return {};
}

std::string maskByName(std::string_view text, int depth, std::span<const std::string> knownSecrets) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        const size_t end = stringEnd(text, i);
        const std::string_view literal = text.substr(i, end - i);
        const bool closed = literal.size() >= 2 && literal.back() == '"';
        const std::string_view content = literal.substr(1, literal.size() - (closed ? 2 : 1));

        size_t j = end;
        while (j < n && isSpace(text[j])) ++j;
        if (j < n && text[j] == ':') {  // a key
            out.append(text.substr(i, j + 1 - i));
            i = j + 1;
            if (!isSecretName(content)) continue;
            size_t k = i;
            while (k < n && isSpace(text[k])) ++k;
            out.append(text.substr(i, k - i));
            if (k >= n) {
                i = k;
            } else if (text[k] == '"') {
                out += '"';
                out += kMaskedValue;
                out += '"';
                i = stringEnd(text, k);
            } else if (text[k] == '{' || text[k] == '[') {
                i = k;  // a nested value: its own fields are scanned on
            } else {
                const size_t e = tokenEnd(text, k);
                if (e > k) {
                    out += '"';
                    out += kMaskedValue;
                    out += '"';
                }
                i = e;
            }
            continue;
        }
        std::string reencoded = maskedBase64(content, depth, knownSecrets);
        if (reencoded.empty()) {
            out.append(literal);
        } else {
            out += '"';
            out += reencoded;
            if (closed) out += '"';
        }
        i = end;
    }
    return out;
}

void maskKnown(std::string& text, std::span<const std::string> knownSecrets) {
    // Longest first, so a secret that contains another is masked whole.
    std::vector<std::string_view> secrets;
    for (const std::string& s : knownSecrets)
        if (!s.empty()) secrets.push_back(s);
    std::sort(secrets.begin(), secrets.end(), [](auto a, auto b) { return a.size() > b.size(); });
    for (std::string_view secret : secrets) {
        size_t at = 0;
        while ((at = text.find(secret, at)) != std::string::npos) {
            text.replace(at, secret.size(), kMaskedValue);
            at += kMaskedValue.size();
        }
    }
}

bool inLocalPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool inDomain(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

// Anything shaped like an e-mail address (local@domain.tld): a server may echo the
// player's address in a reply the client cannot know to expect.
void maskEmailAddresses(std::string& text) {
    size_t at = 0;
    while ((at = text.find('@', at)) != std::string::npos) {
        size_t begin = at;
        while (begin > 0 && inLocalPart(text[begin - 1])) --begin;
        size_t end = at + 1;
        while (end < text.size() && inDomain(text[end])) ++end;
        while (end > at + 1 && (text[end - 1] == '.' || text[end - 1] == '-')) --end;  // sentence punctuation
        const std::string_view domain = std::string_view(text).substr(at + 1, end - at - 1);
        const size_t dot = domain.rfind('.');
        if (begin < at && dot != std::string_view::npos && dot > 0 && domain.size() - dot > 2) {
            text.replace(begin, end - begin, kMaskedValue);
            at = begin + kMaskedValue.size();
        } else {
            ++at;
        }
    }
}

}  // namespace

bool isSecretName(std::string_view name) {
    const std::string n = lower(name);
    if (n == "user_key" || n == "tokens" || n == "email" || n == "api_key") return true;
    return n.size() >= 5 && n.compare(n.size() - 5, 5, "token") == 0;
}

std::string recordSummary(std::string_view text) {
    return "(" + std::to_string(text.size()) + " bytes, not logged)";
}

std::string maskSecrets(std::string_view text, std::span<const std::string> knownSecrets) {
    std::string out = maskByName(text, 0, knownSecrets);
    maskKnown(out, knownSecrets);
    maskEmailAddresses(out);
    return out;
}

std::string maskForm(const sb::FormFields& form, std::span<const std::string> knownSecrets) {
    std::string out;
    for (const auto& [name, value] : form) {
        if (!out.empty()) out += '&';
        out += name;
        out += '=';
        out += isSecretName(name) ? std::string(kMaskedValue) : value;
    }
    maskKnown(out, knownSecrets);
    maskEmailAddresses(out);
    return out;
}

}  // namespace game
