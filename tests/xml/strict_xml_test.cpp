/*
 * Feeds small XML texts to the strict parser and checks which are read, which are refused as
 * policy and which are reported as malformed. Most tests go through one helper that turns the
 * outcome into a string, so the kind of error, its line number and its wording can be compared
 * together. The flood tests build their input with lambdas, place it beyond and at or below a
 * limit, and so show both that the limit holds and that legal input still passes. The last test
 * reads values from a parsed tree.
 */
#include "xml/strict_xml.h"

#include <string>

#include <gtest/gtest.h>

namespace morvalen {
namespace {

// The prefix tells which of the two exception types was thrown, so a test can tell a policy
// refusal from a syntax error. Any other exception escapes and fails the test.
std::string refusalOf(const std::string& text) {
    try {
        parseStrictXml(text);
    } catch (const XmlRefusedError& error) {
        return std::string("refused: ") + error.what();
    } catch (const XmlFormatError& error) {
        return std::string("malformed: ") + error.what();
    }
    return "read";
}

TEST(StrictXml, EntityDeclarationsAreRefusedBeforeAnyExpansion) {
    // Each level repeats the one before it ten times, so lol9 would grow to 10^8 copies of a
    // three-letter word, some 300 million characters. It is used in an attribute and in text, the
    // two places where expansion could happen.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>"
        "<lolz a=\"&lol9;\">&lol9;</lolz>";
    const std::string refused = "refused: XML documents that declare entities are not accepted";
    EXPECT_EQ(refusalOf(laughs), refused);
    // An external general entity and, on the next line, a parameter entity get the same message as
    // the internal ones above.
    EXPECT_EQ(refusalOf("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>"), refused);
    EXPECT_EQ(refusalOf("<!DOCTYPE a [<!ENTITY % p \"x\">]><a/>"), refused);
    // An external DTD is neither loaded nor needed.
    EXPECT_EQ(refusalOf("<!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\"><a/>"), "read");
    // rfind with position 0 tests for a prefix; the rest of the message is left out of the
    // comparison.
    EXPECT_EQ(refusalOf("<a>\n<b></a>").rfind("malformed: XML parse error at line 2: ", 0), 0u);
    EXPECT_EQ(refusalOf("<a>&nbsp;</a>").rfind("malformed: ", 0), 0u) << "undeclared entities are errors";
}

TEST(StrictXml, AnElementWithTooManyAttributesIsRefusedBeforeParsing) {
    // The quoted values hold both "=" and ">", so a counter that ends the tag at the first ">" or
    // counts equals signs would go wrong.
    const auto flood = [](int count) {
        std::string tag = "<a";
        for (int i = 0; i < count; ++i) tag += " k" + std::to_string(i) + "='v=>'";
        return tag + "/>";
    };
    EXPECT_EQ(refusalOf("<r>\n\n" + flood(100000) + "</r>"),
              "malformed: XML parse error at line 3: element <a> has more than 512 attributes");
    // Exactly 512 is still accepted; the limit refuses from 513 on.
    EXPECT_EQ(refusalOf("<r>" + flood(512) + "</r>"), "read");
    // "=" in text, comments, CDATA, processing instructions and end tags is no attribute.
    const std::string equals(100000, '=');
    EXPECT_EQ(refusalOf("<?p " + equals + "?><r><!-- " + equals + " -->" + equals + "<![CDATA[" + equals + "]]></r>"),
              "read");
}

// The count reads the text as the parser does: a document type's quoted literals and internal
// subset cannot hide what follows them behind a comment or a declaration that never opens.
TEST(StrictXml, NothingInADocumentTypeHidesAnAttributeFlood) {
    const auto flood = [](int count) {
        std::string tag = "<a";
        for (int i = 0; i < count; ++i) tag += " k" + std::to_string(i) + "=''";
        return tag + "/>";
    };
    const std::string refused = "malformed: XML parse error at line 1: element <a> has more than 512 attributes";
    // Most of these put text that looks like the end of the document type, or the start of a
    // comment or CDATA section, where it has no such meaning. A scanner fooled by it would skip
    // the element that follows. In the first case, the quoted literal holds both ">" and "<!--".
    const struct {
        const char* name;
        std::string doctype;
    } cases[] = {
        {"system literal", "<!DOCTYPE r SYSTEM \"x><!--\">"},
        {"single-quoted literal", "<!DOCTYPE r SYSTEM 'x><![CDATA['>"},
        {"declaration literal", "<!DOCTYPE r [<!NOTATION n SYSTEM \"x]><!--\">]>"},
        {"comment in the subset", "<!DOCTYPE r [<!-- ]><!- -->]>"},
        {"processing instruction in the subset", "<!DOCTYPE r [<?p ]><!-- ?>]>"},
        {"element declaration", "<!DOCTYPE r [<!ELEMENT r ANY>]>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(c.doctype + "<r>" + flood(40000) + "</r>"), refused);
        // The same document type with three attributes is read, so the refusal above comes from
        // the count and not from the prologue.
        EXPECT_EQ(refusalOf(c.doctype + "<r>" + flood(3) + "</r>"), "read");
    }
}

// Namespace declarations cost the parser far more than other attributes: bounded on one element
// and over the whole text.
TEST(StrictXml, NamespaceFloodsAreRefusedBeforeParsing) {
    // The starting number keeps prefixes distinct between elements: declaring(3, 3) declares n3,
    // n4 and n5.
    const auto declaring = [](int from, int count) {
        std::string tag = "<e";
        for (int i = from; i < from + count; ++i)
            tag += " xmlns:n" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
        return tag + "/>";
    };
    // 250 stays below the general limit of 512 attributes, so only the namespace limit can refuse
    // this.
    EXPECT_EQ(refusalOf("<r>" + declaring(0, 250) + "</r>"),
              "malformed: XML parse error at line 1: element <e> has more than 32 namespace declarations");
    // The root's own declaration does not count against the child, which may use its full 32.
    EXPECT_EQ(refusalOf("<r xmlns=\"urn:r\">" + declaring(0, 32) + "</r>"), "read");
    std::string many = "<r>";
    // Each element has just 3 declarations, but 500 of them make 1500, past the limit of 1024 for
    // the document.
    for (int i = 0; i < 500; ++i) many += declaring(i * 3, 3);
    EXPECT_EQ(refusalOf(many + "</r>"),
              "malformed: XML parse error at line 1: the document declares more than 1024 namespaces");
    // A name that only begins like one is an ordinary attribute.
    std::string plain = "<r>";
    // 2000 elements would exceed 1024 if either the name xmlnsx or the value "xmlns:a" were
    // counted as a declaration.
    for (int i = 0; i < 2000; ++i) plain += "<e xmlnsx=\"\" x=\"xmlns:a\"/>";
    EXPECT_EQ(refusalOf(plain + "</r>"), "read");
}

TEST(StrictXml, ReadsPredefinedEntitiesTextAndAttributes) {
    // The node pointers used below lead into this document's tree, so it has to stay in scope
    // while they are read.
    const XmlDocument doc = parseStrictXml("<r k=\"a &amp; b\"><x>1 &lt; 2</x><y><x><![CDATA[&]]></x></y>&#233;</r>");
    const xmlNode* root = doc.root();
    ASSERT_TRUE(root);
    EXPECT_EQ(xml::attribute(root, "k"), "a & b");
    EXPECT_EQ(xml::attribute(root, "missing"), std::nullopt);
    // One x is a direct child and the other sits inside y, which is what separates children from
    // descendants.
    EXPECT_EQ(xml::children(root, "x").size(), 1u);
    EXPECT_EQ(xml::descendants(root, "x").size(), 2u);
    // Text is joined in document order across nested elements and CDATA. Character 233 comes out
    // as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(xml::rawText(root), "1 < 2&\xC3\xA9");
    EXPECT_EQ(xml::rawText(xml::firstDescendant(xml::firstChild(root, "y"), "x")), "&");
}

}  // namespace
}  // namespace morvalen
