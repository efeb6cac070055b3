// Pre-scan of an XML text, step for step as TinyXML 2.6 reads it, without
// recursion.
//   Scanner::Document     top-level nodes up to the end of the first element
//   Scanner::ElementTree  start tags, content and end tags with an explicit stack
//   Scanner::Text, Attribute, Declaration, OtherNode   the leaf readers
//   Scanner::GetChar      one character: a UTF-8 sequence steps over all its
//                         bytes, a character reference up to its semicolon
// Every reader returns the position after what it read, or null where
// TinyXML stops with an error (the position is kept in stop).
#include "cvars/XmlScan.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace ConsoleVars {

namespace {

enum Encoding { EncodingUnknown, EncodingUtf8, EncodingLegacy };
enum NodeKind { DeclarationNode, CommentNode, CDataNode, UnknownNode, ElementNode };

const unsigned char bomLead0 = 0xef, bomLead1 = 0xbb, bomLead2 = 0xbf;

bool IsWhiteSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}

// TinyXML takes every byte from 127 up for a letter.
bool IsAlpha(unsigned char c) { return c < 127 ? isalpha(c) != 0 : true; }
bool IsAlphaNum(unsigned char c) { return c < 127 ? isalnum(c) != 0 : true; }

int Utf8Length(unsigned char lead)
{
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 1;
}

bool IsByteOrderMark(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] == bomLead0 && ((u[1] == bomLead1 && u[2] == bomLead2) ||
                                (u[1] == 0xbf && (u[2] == 0xbe || u[2] == 0xbf)));
}

struct Name {
    const char* start;
    size_t length;
};

struct Scanner {
    Encoding encoding = EncodingUnknown;
    int depth = 0;
    int maxDepth = 0;
    bool tooDeep = false;
    bool tooManyAttributes = false;
    const char* stop = nullptr;

    // p is the last byte TinyXML looks at before it gives up.
    const char* Fail(const char* p)
    {
        stop = *p ? p + 1 : p;
        return nullptr;
    }

    bool Utf8() const { return encoding == EncodingUtf8; }

    char ToLower(char c) const
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return Utf8() && u >= 128 ? c : static_cast<char>(tolower(u));
    }

    // Whether p begins with tag.
    bool StringEqual(const char* p, const char* tag, bool ignoreCase) const
    {
        if (!*p)
            return false;
        for (; *p && *tag; ++p, ++tag)
            if (ignoreCase ? ToLower(*p) != ToLower(*tag) : *p != *tag)
                return false;
        return *tag == '\0';
    }

    const char* SkipWhiteSpace(const char* p) const
    {
        while (*p) {
            if (Utf8() && IsByteOrderMark(p))
                p += 3;
            else if (IsWhiteSpace(*p))
                ++p;
            else
                break;
        }
        return p;
    }

    const char* ReadName(const char* p) const
    {
        if (!*p || !(IsAlpha(static_cast<unsigned char>(*p)) || *p == '_'))
            return nullptr;
        while (*p && (IsAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' ||
                      *p == '.' || *p == ':'))
            ++p;
        return p;
    }

    const char* GetEntity(const char* p, std::string* out)
    {
        if (p[1] == '#' && p[2]) {
            const bool hex = p[2] == 'x';
            if (hex && !p[3])
                return Fail(p + 3);
            const char* const semicolon = strchr(p + (hex ? 3 : 2), ';');
            if (!semicolon)
                return Fail(p + strlen(p));
            // Walks back from the semicolon to the nearest 'x' (or '#'),
            // which need not be the one after "&#".
            unsigned long ucs = 0, mult = 1;
            for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
                unsigned long digit;
                if (*q >= '0' && *q <= '9')
                    digit = *q - '0';
                else if (hex && *q >= 'a' && *q <= 'f')
                    digit = *q - 'a' + 10;
                else if (hex && *q >= 'A' && *q <= 'F')
                    digit = *q - 'A' + 10;
                else
                    return Fail(semicolon);
                ucs += mult * digit;
                mult *= hex ? 16 : 10;
            }
            if (out && !Utf8())
                *out += static_cast<char>(ucs);
            return semicolon + 1;
        }
        static const struct { const char* text; char c; } entities[] = {
            { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' },
        };
        for (const auto& e : entities)
            if (strncmp(e.text, p, strlen(e.text)) == 0) {
                if (out)
                    *out += e.c;
                return p + strlen(e.text);
            }
        return p + 1; // an unknown '&' is dropped from the text
    }

    const char* GetChar(const char* p, std::string* out)
    {
        const int length = Utf8() ? Utf8Length(static_cast<unsigned char>(*p)) : 1;
        if (length == 1) {
            if (*p == '&')
                return GetEntity(p, out);
            if (out)
                *out += *p;
            return p + 1;
        }
        return p + length; // may step over a NUL: the text is padded for it
    }

    // Text up to endTag. Returns the position after endTag, or null when the
    // text ends there or earlier.
    const char* ReadText(const char* p, bool trim, const char* endTag, std::string* out)
    {
        if (trim)
            p = SkipWhiteSpace(p);
        while (*p && !StringEqual(p, endTag, false)) {
            if (trim && IsWhiteSpace(*p))
                ++p;
            else if (!(p = GetChar(p, out)))
                return nullptr;
        }
        if (*p)
            p += strlen(endTag);
        return *p ? p : Fail(p);
    }

    // Text content: stops at the '<' after it.
    const char* Text(const char* p)
    {
        p = ReadText(p, true, "<", nullptr);
        return p ? p - 1 : nullptr;
    }

    const char* Attribute(const char* p, std::string* value)
    {
        p = SkipWhiteSpace(p);
        if (!*p)
            return Fail(p);
        const char* const name = p;
        p = ReadName(p);
        if (!p || !*p)
            return Fail(p ? p : name);
        p = SkipWhiteSpace(p);
        if (*p != '=')
            return Fail(p);
        p = SkipWhiteSpace(p + 1);
        if (!*p)
            return Fail(p);
        if (*p == '\'' || *p == '"') {
            const char quote[2] = { *p, '\0' };
            return ReadText(p + 1, false, quote, value);
        }
        while (*p && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '\'' || *p == '"')
                return Fail(p);
            if (value)
                *value += *p;
            ++p;
        }
        return p;
    }

    // "<?xml ... >": only version, encoding and standalone are read as
    // attributes; everything else is stepped over word by word.
    const char* Declaration(const char* p, std::string* encodingName)
    {
        p += 5;
        while (p && *p) {
            if (*p == '>')
                return p + 1;
            p = SkipWhiteSpace(p);
            if (StringEqual(p, "version", true) || StringEqual(p, "standalone", true)) {
                p = Attribute(p, nullptr);
            } else if (StringEqual(p, "encoding", true)) {
                encodingName->clear();
                p = Attribute(p, encodingName);
            } else {
                while (*p && *p != '>' && !IsWhiteSpace(*p))
                    ++p;
            }
        }
        return p ? Fail(p) : nullptr;
    }

    NodeKind Identify(const char* p) const
    {
        if (StringEqual(p, "<?xml", true)) return DeclarationNode;
        if (StringEqual(p, "<!--", false)) return CommentNode;
        if (StringEqual(p, "<![CDATA[", false)) return CDataNode;
        if (StringEqual(p, "<!", false)) return UnknownNode;
        if (IsAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_') return ElementNode;
        return UnknownNode;
    }

    // Comments, CDATA sections and unknown markup; a declaration inside an
    // element is read as one but changes nothing.
    const char* OtherNode(const char* p, NodeKind kind)
    {
        switch (kind) {
        case DeclarationNode: {
            std::string ignored;
            return Declaration(p, &ignored);
        }
        case CommentNode:
            for (p += 4; *p && !StringEqual(p, "-->", false); ++p) {}
            return *p ? p + 3 : p;
        case CDataNode:
            for (p += 9; *p && !StringEqual(p, "]]>", false); ++p) {}
            return ReadText(p, false, "]]>", nullptr);
        default:
            for (++p; *p && *p != '>'; ++p) {}
            return *p ? p + 1 : p;
        }
    }

    // From '<' to after '>' or "/>"; *content tells which.
    const char* StartTag(const char* p, Name* name, bool* content)
    {
        if (++depth > maxDepth)
            maxDepth = depth;
        if (depth > maxXmlDepth) {
            tooDeep = true;
            return Fail(p);
        }
        p = SkipWhiteSpace(p + 1);
        name->start = p;
        p = ReadName(p);
        if (!p || !*p)
            return Fail(p ? p : name->start);
        name->length = p - name->start;

        for (int attributes = 0;; ++attributes) {
            p = SkipWhiteSpace(p);
            if (!*p)
                return Fail(p);
            if (*p == '/') {
                *content = false;
                return p[1] == '>' ? p + 2 : Fail(p + 1);
            }
            if (*p == '>') {
                *content = true;
                return p + 1;
            }
            if (attributes == maxXmlAttributes) {
                tooManyAttributes = true;
                return Fail(p);
            }
            p = Attribute(p, nullptr);
            if (!p)
                return nullptr;
            if (!*p)
                return Fail(p);
        }
    }

    // Text and other nodes up to a child's start tag (*child true) or "</".
    const char* Content(const char* p, bool* child)
    {
        *child = false;
        for (p = SkipWhiteSpace(p); *p; p = SkipWhiteSpace(p)) {
            if (*p != '<') {
                p = Text(p);
            } else if (StringEqual(p, "</", false)) {
                return p;
            } else {
                const NodeKind kind = Identify(p);
                if (kind == ElementNode) {
                    *child = true;
                    return p;
                }
                p = OtherNode(p, kind);
            }
            if (!p)
                return nullptr;
        }
        return Fail(p);
    }

    const char* EndTag(const char* p, const Name& name)
    {
        for (size_t i = 0; i < name.length; ++i)
            if (p[2 + i] != name.start[i])
                return Fail(p + 2 + i);
        p = SkipWhiteSpace(p + 2 + name.length);
        return *p == '>' ? p + 1 : Fail(p);
    }

    // The element at p with everything inside it.
    const char* ElementTree(const char* p)
    {
        std::vector<Name> open;
        bool atStartTag = true;
        for (;;) {
            if (atStartTag) {
                Name name;
                bool content = false;
                if (!(p = StartTag(p, &name, &content)))
                    return nullptr;
                if (content)
                    open.push_back(name);
                else
                    --depth;
                if (open.empty())
                    return p;
            }
            if (!(p = Content(p, &atStartTag)))
                return nullptr;
            if (atStartTag)
                continue;
            if (!(p = EndTag(p, open.back())))
                return nullptr;
            open.pop_back();
            --depth;
            if (open.empty())
                return p;
        }
    }

    // Top-level nodes up to and including the first element. Returns where
    // TinyXML has read everything it keeps.
    const char* Document(const char* p)
    {
        const unsigned char* const u = reinterpret_cast<const unsigned char*>(p);
        if (u[0] == bomLead0 && u[1] == bomLead1 && u[2] == bomLead2)
            encoding = EncodingUtf8;
        for (p = SkipWhiteSpace(p); *p; p = SkipWhiteSpace(p)) {
            if (*p != '<')
                return p;
            const NodeKind kind = Identify(p);
            if (kind == ElementNode) {
                const char* const end = ElementTree(p);
                return end ? end : stop;
            }
            if (kind == DeclarationNode) {
                std::string name;
                p = Declaration(p, &name);
                if (encoding == EncodingUnknown)
                    encoding = EncodingOfDeclaration(name.c_str());
            } else {
                p = OtherNode(p, kind);
            }
            if (!p)
                return stop;
        }
        return p;
    }

    Encoding EncodingOfDeclaration(const char* name) const
    {
        if (!*name || StringEqual(name, "UTF-8", true) || StringEqual(name, "UTF8", true))
            return EncodingUtf8;
        return EncodingLegacy;
    }
};

} // namespace

XmlExtent ScanFirstElement(const std::string& text)
{
    // TinyXML reads a C string; a UTF-8 step can go up to three bytes past
    // its end.
    const size_t padding = 4;
    std::string padded(text.c_str());
    const size_t length = padded.size();
    padded.append(padding, '\0');

    Scanner scanner;
    const char* const begin = padded.c_str();
    const char* end = scanner.Document(begin);
    if (!end || end > begin + length)
        end = begin + length;

    XmlExtent extent;
    extent.text.assign(begin, end - begin);
    extent.text.append(padding, '\0');
    extent.depth = scanner.maxDepth;
    extent.tooDeep = scanner.tooDeep;
    extent.tooManyAttributes = scanner.tooManyAttributes;
    return extent;
}

} // namespace ConsoleVars
