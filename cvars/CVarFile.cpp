// Variable files in XML.
//   SetNameFilter, PassesNameFilter   which names a save or load touches
//   MakeIndent                        indentation from "console.CVarIndent"
//   WriteCVars, SaveCVars             the document, written as plain text
//   ReadCVars, LoadCVars              the document, read with TinyXML
#include "cvars/CVarFile.h"
#include "cvars/CVar.h"
#include "cvars/SafeFile.h"
#include "cvars/XmlScan.h"

#include <tinyxml.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace ConsoleVars {

void Trie::SetNameFilter(const std::vector<std::string>& words)
{
    acceptedPrefixes.clear();
    rejectedPrefixes.clear();

    size_t count = words.size();
    if (count > 0 && words[count - 1] == "true") {
        verbose = true;
        --count;
    } else if (count > 0 && words[count - 1] == "false") {
        verbose = false;
        --count;
    }

    size_t i = 0;
    for (; i < count && words[i].find("not") == std::string::npos; ++i)
        acceptedPrefixes.push_back(words[i]);
    for (++i; i < count; ++i)
        rejectedPrefixes.push_back(words[i]);
}

static bool BeginsWith(const std::string& name, const std::string& prefix)
{
    return name.compare(0, prefix.size(), prefix) == 0;
}

bool Trie::PassesNameFilter(const std::string& name) const
{
    if (acceptedPrefixes.empty() && rejectedPrefixes.empty())
        return true;

    bool passes = acceptedPrefixes.empty();
    for (const std::string& prefix : acceptedPrefixes)
        if (BeginsWith(name, prefix)) {
            passes = true;
            break;
        }
    for (const std::string& prefix : rejectedPrefixes)
        if (BeginsWith(name, prefix))
            return false;
    return passes;
}

// Settings loaded from a file can hold any int. Indentation and report
// padding beyond these limits would only make gigabytes of spaces.
static const int maxIndent = 1024;
static const int maxPadding = 1024;

std::string MakeIndent()
{
    const int indent = CVarValue<int>("console.CVarIndent");
    return indent > 0 ? std::string(indent < maxIndent ? indent : maxIndent, ' ') : std::string();
}

static int PaddingWidth(const Trie& trie)
{
    const int width = trie.paddingWidth ? *trie.paddingWidth : 0;
    return width > maxPadding ? maxPadding : (width < -maxPadding ? -maxPadding : width);
}

// Wrapping add: the indent is restored exactly whatever the two settings hold.
static int AddWrapping(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

// Markup characters in a value are escaped so that the file stays well formed.
static std::string EscapeMarkup(const std::string& text)
{
    if (text.find_first_of("&<>") == std::string::npos)
        return text;
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

std::ostream& WriteCVars(std::ostream& out, Trie& trie)
{
    const std::vector<TrieNode*> leaves = trie.CollectLeaves(trie.root);
    out << MakeIndent() << "<cvars>\n";

    for (const TrieNode* leaf : leaves) {
        const CVar* const record = RecordOf(leaf);
        const std::string value = record->ValueText();
        if (value.empty() || record->secret)
            continue;
        if (!trie.PassesNameFilter(record->name)) {
            if (trie.verbose)
                printf("NOT saving %s (not in acceptable name list).\n", record->name.c_str());
            continue;
        }
        if (trie.verbose)
            printf("Saving \"%-*s\" with value \"%s\".\n", PaddingWidth(trie),
                   record->name.c_str(), value.c_str());

        int& indent = CVarValue<int>("console.CVarIndent");
        const int step = CVarValue<int>("console.CVarIndentIncr");
        indent = AddWrapping(indent, step);
        const std::string pad = MakeIndent();
        out << pad << "<" << record->name << ">  " << EscapeMarkup(value) << pad << "</"
            << record->name << ">\n";
        indent = AddWrapping(indent, -step);
    }

    out << MakeIndent() << "</cvars>\n";
    return out;
}

bool SaveCVars(const std::string& fileName, const std::vector<std::string>& filter)
{
    if (!CanWriteFile(fileName))
        return false;

    Trie& trie = GetTrie();
    trie.SetVerbose(false);
    trie.SetNameFilter(filter);

    std::ostringstream document;
    WriteCVars(document, trie);
    return ReplaceFileContents(fileName, document.str()) == SaveOk;
}

// TinyXML's compact printing of a node: a text comes out with its markup
// characters escaped, an element as its markup.
static std::string PrintCompact(const TiXmlNode* node)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    node->Accept(&printer);
    return printer.Str();
}

// The first top-level node named "cvars", looking no further than the
// document's first element.
static const TiXmlNode* FindCVarsNode(const TiXmlDocument& doc)
{
    for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
        if (node->ValueStr() == "cvars")
            return node;
        if (node->Type() == TiXmlNode::TINYXML_ELEMENT)
            break;
    }
    return nullptr;
}

static void ApplyNode(const TiXmlNode* node, Trie& trie)
{
    const std::string& name = node->ValueStr();
    const TrieNode* const leaf = trie.FindSubStr(name);
    if (!leaf || leaf->kind != Leaf) {
        if (trie.verbose)
            printf("NOT loading %s (not in Trie).\n", name.c_str());
        return;
    }
    if (!trie.PassesNameFilter(name)) {
        if (trie.verbose)
            printf("NOT loading %s (not in acceptable name list).\n", name.c_str());
        return;
    }
    const TiXmlNode* const valueNode = node->FirstChild();
    if (!valueNode) {
        std::cerr << "WARNING: found a cvar in file with no value (name: " << name << ").\n"
                  << std::endl;
        return;
    }
    const std::string value = PrintCompact(valueNode);
    RecordOf(leaf)->SetFromText(value);
    if (trie.verbose)
        printf("Loading \"%-*s\" with value \"%s... \".\n", PaddingWidth(trie), name.c_str(),
               value.substr(0, 40).c_str());
}

bool ReadCVars(std::istream& in, Trie& trie)
{
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // Only the text up to the end of the first element is parsed, and only
    // if TinyXML can read it without exhausting the stack or stalling.
    const XmlExtent extent = ScanFirstElement(text);
    const TiXmlNode* cvars = nullptr;
    TiXmlDocument doc;
    if (extent.tooDeep) {
        std::cerr << "ERROR: XML elements nested deeper than " << maxXmlDepth << " levels." << std::endl;
    } else if (extent.tooManyAttributes) {
        std::cerr << "ERROR: XML element with more than " << maxXmlAttributes << " attributes." << std::endl;
    } else {
        doc.Parse(extent.text.c_str());
        cvars = FindCVarsNode(doc);
    }
    if (!cvars) {
        std::cerr << "ERROR: Could not find <cvars> node." << std::endl;
        return false;
    }
    for (const TiXmlNode* node = cvars->FirstChild(); node; node = node->NextSibling())
        ApplyNode(node, trie);
    return true;
}

bool LoadCVars(const std::string& fileName, const std::vector<std::string>& filter)
{
    struct stat st;
    if (stat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;

    Trie& trie = GetTrie();
    trie.SetVerbose(false);
    trie.SetNameFilter(filter);
    return ReadCVars(in, trie);
}

} // namespace ConsoleVars
