// Access level of a definition from its modifiers or its naming convention.
#include <initializer_list>

#include <unicode/uchar.h>

#include "parser/details/rules.hpp"
#include "parser/details/text_rules.hpp"

namespace tarvelline::parser::details {
namespace {

// First code point of valid UTF-8 text (which must not be empty).
char32_t first_code_point(std::string_view text) {
    // The lead byte gives the length: below 0x80 one byte, 0xF0 and up four, 0xE0 and up three,
    // else two; the mask 0x7F >> n keeps its payload bits, 0x1F for two bytes.
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) return b0;
    const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    // A sequence cut short by the end of the view gives U+FFFD instead of reading past it.
    if (text.size() < n) return 0xFFFD;
    char32_t c = b0 & (0x7F >> n);
    // Each continuation byte adds its low six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
    return c;
}

// Nothing when the node has no Name field; otherwise whatever utf8_text gives for that child.
std::optional<std::string_view> name_text(TSNode node, DetailContext& context) {
    const TSNode name = context.child(node, Field::Name);
    if (ts_node_is_null(name)) return std::nullopt;
    return context.utf8_text(name);
}

// The first child of one of `types` whose text `decide` turns into a value.
template <class Decide>
std::optional<model::Visibility> first_deciding_child(TSNode node, DetailContext& context,
                                               std::initializer_list<NodeType> types, Decide&& decide) {
    std::optional<model::Visibility> result;
    // The callback returns false for children of unlisted types or without UTF-8 text, and
    // otherwise whether decide produced a value.
    context.visit_children(node, [&](TSNode child) {
        const NodeType type = context.type(child);
        bool listed = false;
        for (NodeType t : types) listed = listed || t == type;
        if (!listed) return false;
        const auto text = context.utf8_text(child);
        if (!text) return false;
        result = decide(*text);
        return result.has_value();
    });
    return result;
}

// Decided by the name alone: __x without a trailing __ is Private, _x and dunders such as __init__
// are Protected, x is Public, and a node without a name is Public.
model::Visibility python(TSNode node, DetailContext& context) {
    const auto name = name_text(node, context);
    if (!name) return model::Visibility::Public;
    const bool dunder_end = name->size() >= 2 && name->substr(name->size() - 2) == "__";
    if (starts_with(*name, "__") && !dunder_end) return model::Visibility::Private;
    return starts_with(*name, "_") ? model::Visibility::Protected : model::Visibility::Public;
}

// A modifier decides first, protected or private by its exact word and any other text as Public;
// without one, a name starting with # is Private.
model::Visibility javascript(TSNode node, DetailContext& context) {
    const auto decided = first_deciding_child(
        node, context, {NodeType::AccessibilityModifier, NodeType::Private}, [](std::string_view text) {
            if (text == "protected") return model::Visibility::Protected;
            if (text == "private") return model::Visibility::Private;
            return model::Visibility::Public;
        });
    if (decided) return *decided;
    const auto name = name_text(node, context);
    return name && starts_with(*name, "#") ? model::Visibility::Private : model::Visibility::Public;
}

// Substring tests run before the prefix test because pub(crate) and pub(super) also start with
// pub; pub(in path) thus falls through to Public, and no modifier at all gives Private.
model::Visibility rust(TSNode node, DetailContext& context) {
    return first_deciding_child(node, context, {NodeType::VisibilityModifier},
                                [](std::string_view text) -> std::optional<model::Visibility> {
                                    if (contains(text, "pub(crate)")) return model::Visibility::Internal;
                                    if (contains(text, "pub(super)")) return model::Visibility::Internal;
                                    if (starts_with(text, "pub")) return model::Visibility::Public;
                                    return std::nullopt;
                                })
        .value_or(model::Visibility::Private);
}

// Go exports by the case of the first code point: lowercase is Private, with ASCII a to z tested
// directly before asking ICU's Lowercase property; a missing or empty name, or one starting with _
// or an uppercase letter, is Public.
model::Visibility go(TSNode node, DetailContext& context) {
    const auto name = name_text(node, context);
    if (!name || name->empty()) return model::Visibility::Public;
    const char32_t first = first_code_point(*name);
    const bool lower = (first >= 'a' && first <= 'z') || u_hasBinaryProperty(static_cast<UChar32>(first), UCHAR_LOWERCASE);
    return lower ? model::Visibility::Private : model::Visibility::Public;
}

// Words are tested private, then protected, then public; modifiers without any of them, or none at
// all, give Internal.
model::Visibility java(TSNode node, DetailContext& context) {
    return first_deciding_child(node, context, {NodeType::Modifiers},
                                [](std::string_view text) -> std::optional<model::Visibility> {
                                    if (contains(text, "private")) return model::Visibility::Private;
                                    if (contains(text, "protected")) return model::Visibility::Protected;
                                    if (contains(text, "public")) return model::Visibility::Public;
                                    return std::nullopt;
                                })
        .value_or(model::Visibility::Internal);
}

// Only a storage class specifier that reads exactly static gives Private; extern, any other
// specifier or none gives Public.
model::Visibility c_family(TSNode node, DetailContext& context) {
    return first_deciding_child(node, context, {NodeType::StorageClassSpecifier},
                                [](std::string_view text) -> std::optional<model::Visibility> {
                                    if (text == "static") return model::Visibility::Private;
                                    return std::nullopt;
                                })
        .value_or(model::Visibility::Public);
}

// Shared by C#, Kotlin, Swift and Scala; the order of the tests makes a node whose modifiers read
// protected internal Protected, and one reading private protected Private.
model::Visibility modifier_words(TSNode node, DetailContext& context) {
    return first_deciding_child(node, context,
                                {NodeType::Modifiers, NodeType::Modifier, NodeType::VisibilityModifier},
                                [](std::string_view text) -> std::optional<model::Visibility> {
                                    if (contains(text, "private")) return model::Visibility::Private;
                                    if (contains(text, "protected")) return model::Visibility::Protected;
                                    if (contains(text, "internal")) return model::Visibility::Internal;
                                    if (contains(text, "public")) return model::Visibility::Public;
                                    return std::nullopt;
                                })
        .value_or(model::Visibility::Internal);
}

// No modifier is read here; only a leading underscore on the name makes it Private.
model::Visibility ruby(TSNode node, DetailContext& context) {
    const auto name = name_text(node, context);
    return name && starts_with(*name, "_") ? model::Visibility::Private : model::Visibility::Public;
}

// Any modifier text besides protected or private, or no modifier at all, gives Public.
model::Visibility php(TSNode node, DetailContext& context) {
    return first_deciding_child(node, context, {NodeType::VisibilityModifier},
                                [](std::string_view text) {
                                    if (text == "protected") return model::Visibility::Protected;
                                    if (text == "private") return model::Visibility::Private;
                                    return model::Visibility::Public;
                                })
        .value_or(model::Visibility::Public);
}

}  // namespace

bool opened_by_trait(TSNode definition, DetailContext& context) {
    bool opened = false;
    // The nearest trait or impl around the function decides; a function inside another function is no member.
    context.visit_ancestors(definition, [&](TSNode ancestor) {
        const NodeType type = context.type(ancestor);
        if (type == NodeType::TraitItem) opened = true;
        // An impl counts only with a Trait field, as impl Display for T; an inherent impl T leaves
        // the result false.
        if (type == NodeType::ImplItem) opened = !ts_node_is_null(context.child(ancestor, Field::Trait));
        // The walk asks to stop at the first trait, impl or function item, so a function nested in
        // another function inside a trait stays false.
        return type == NodeType::TraitItem || type == NodeType::ImplItem || type == NodeType::FunctionItem;
    });
    return opened;
}

bool has_c_linkage(TSNode definition, DetailContext& context) {
    // The survey's stored answer is used when its walk reached this node; otherwise ancestors are
    // walked outward.
    if (const auto* entry = context.surveyed(definition)) return entry->c_linkage;
    bool c_linkage = false;
    context.visit_ancestors(definition, [&](TSNode ancestor) {
        const std::optional<bool> set = c_linkage_set_by(ancestor, context);
        // The first ancestor that sets a linkage decides and ends the walk: extern "C" gives true,
        // a class body, function or other specification false; namespaces give nothing and the
        // walk goes on.
        if (set) c_linkage = *set;
        return set.has_value();
    });
    return c_linkage;
}

model::Visibility visibility_of(TSNode node, DetailContext& context) {
    switch (context.language()) {
        case Language::Python: return python(node, context);
        case Language::JavaScript:
        case Language::TypeScript: return javascript(node, context);
        case Language::Rust: return rust(node, context);
        case Language::Go: return go(node, context);
        case Language::Java: return java(node, context);
        case Language::C:
        case Language::Cpp: return c_family(node, context);
        case Language::CSharp:
        case Language::Kotlin:
        case Language::Swift:
        case Language::Scala: return modifier_words(node, context);
        case Language::Ruby: return ruby(node, context);
        case Language::PHP: return php(node, context);
        // Any language without a case here is treated as Public.
        default: return model::Visibility::Public;
    }
}

}  // namespace tarvelline::parser::details
