// Checks the pre-scan against TinyXML itself: TinyXML never nests deeper in
// the scanned text than the scan says, and the first element it reads from
// the scanned text is the one it reads from the whole text.
#include "cvars/XmlScan.h"

#include <tinyxml.h>

#include <cstdlib>
#include <vector>

static int TreeDepth(const TiXmlNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending(1, { root, 0 });
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest)
            deepest = depth;
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            if (child->Type() == TiXmlNode::TINYXML_ELEMENT)
                pending.push_back({ child, depth + 1 });
    }
    return deepest;
}

static std::string FirstElement(const TiXmlDocument& doc)
{
    std::string printed;
    for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        node->Accept(&printer);
        printed += printer.Str();
        if (node->Type() == TiXmlNode::TINYXML_ELEMENT)
            break;
    }
    return printed;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    using namespace ConsoleVars;
    std::string text(reinterpret_cast<const char*>(data), size);
    const XmlExtent extent = ScanFirstElement(text);
    if (extent.tooDeep || extent.tooManyAttributes)
        return 0;

    TiXmlDocument scanned;
    scanned.Parse(extent.text.c_str());
    if (TreeDepth(&scanned) > extent.depth)
        abort();

    // The whole text, padded the same way, is safe to parse at fuzzing sizes.
    text = text.c_str();
    text.append(4, '\0');
    TiXmlDocument whole;
    whole.Parse(text.c_str());
    if (!whole.Error() && FirstElement(whole) != FirstElement(scanned))
        abort();
    return 0;
}
