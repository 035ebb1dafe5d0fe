#pragma once
// How deep a parsed TinyXML tree nests its elements. TinyXML links every element it started
// parsing, even when the parse fails later, so this is the depth its recursive parser reached.

#include <tinyxml.h>

inline int TinyXmlTreeDepth(const TiXmlNode& node) {
    int deepest = 0;
    for (const TiXmlNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        const int d = TinyXmlTreeDepth(*c) + (c->ToElement() ? 1 : 0);
        if (d > deepest)
            deepest = d;
    }
    return deepest;
}
