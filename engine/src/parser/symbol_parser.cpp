#include "parser/symbol_parser.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "parser/c_family_keywords.hpp"
#include "parser/cpp_method_kinds.hpp"
#include "parser/python_method_kinds.hpp"
#include "parser/definition_details.hpp"
#include "parser/dense_language.hpp"
#include "parser/export_macro_classes.hpp"
#include "parser/details/declared_function.hpp"
#include "parser/details/node_types.hpp"
#include "parser/language_setup.hpp"
#include "parser/named_properties.hpp"
#include "parser/scanner_stack.hpp"
#include "parser/source_text.hpp"
#include "parser/work_budget.hpp"
#include "system/thread_with_stack.hpp"
#include "system/worker_pool.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::parser {
namespace {

std::atomic<std::uint64_t> g_setups_completed{0};

std::uint32_t line_of(TSPoint point) {
    return point.row == UINT32_MAX ? UINT32_MAX : point.row + 1;
}

// Kotlin spells `interface Foo` as a class_declaration with an "interface" keyword child.
bool is_kotlin_interface(TSNode definition) {
    if (std::strcmp(ts_node_type(definition), "class_declaration") != 0) return false;
    TSTreeCursor cursor = ts_tree_cursor_new(definition);
    bool found = false;
    if (ts_tree_cursor_goto_first_child(&cursor)) {
        do {
            if (std::strcmp(ts_node_type(ts_tree_cursor_current_node(&cursor)), "interface") == 0) {
                found = true;
                break;
            }
        } while (ts_tree_cursor_goto_next_sibling(&cursor));
    }
    ts_tree_cursor_delete(&cursor);
    return found;
}

model::Symbol import_symbol(std::string_view text, TSNode node) {
    model::Symbol symbol;
    symbol.name = std::string(text::trim_white_space(text));
    symbol.kind = model::SymbolKind::Import;
    symbol.visibility = model::Visibility::Public;
    symbol.start_line = line_of(ts_node_start_point(node));
    symbol.end_line = line_of(ts_node_end_point(node));
    symbol.start_byte = ts_node_start_byte(node);
    symbol.end_byte = ts_node_end_byte(node);
    return symbol;
}

// One match to at most one Symbol. A definition leaves its node in
// `definition_node`: its details are filled once every match is read.
std::optional<model::Symbol> symbol_from_match(const CompiledQuery& query, const TSQueryMatch& match,
                                        std::string_view source, Language language, TSNode& definition_node) {
    if (match.capture_count == 0) return std::nullopt;
    const TSQueryCapture* captures = match.captures;
    const auto role = [&](std::uint16_t i) { return query.capture_roles[captures[i].index]; };

    for (std::uint16_t i = 0; i < match.capture_count; ++i) {
        if (role(i) != CaptureRole::Import) continue;
        const std::string_view text = node_source(captures[i].node, source);
        if (text::is_valid_utf8(text)) return import_symbol(text, captures[i].node);
        break;  // an import whose text is not UTF-8 is treated as a definition match
    }

    int name_index = -1;
    int kind_index = -1;
    int declarator_index = -1;
    for (std::uint16_t i = 0; i < match.capture_count; ++i) {
        if (name_index < 0 && role(i) == CaptureRole::Name) name_index = i;
        if (kind_index < 0 && role(i) == CaptureRole::Definition) kind_index = i;
        if (declarator_index < 0 && role(i) == CaptureRole::Declarator) declarator_index = i;
    }
    if (kind_index < 0) return std::nullopt;

    // The widest captured node is the definition; a later capture wins a tie.
    TSNode definition = captures[0].node;
    std::uint32_t widest = 0;
    for (std::uint16_t i = 0; i < match.capture_count; ++i) {
        const TSNode node = captures[i].node;
        const std::uint32_t width = ts_node_end_byte(node) - ts_node_start_byte(node);
        if (i == 0 || width >= widest) {
            widest = width;
            definition = node;
        }
    }
    TSNode start = definition;

    TSNode name_node{};
    bool member_shaped = false;
    // A C++ function with an annotation macro after its parameters is named
    // by the declarator before the macro, once: by the pattern that takes
    // every definition's declarator.
    std::optional<details::AnnotatedFunction> annotated;
    if (language == Language::Cpp && (name_index >= 0 || declarator_index >= 0)) {
        annotated = details::annotated_function(definition, source, details::node_types(language));
    }
    if (annotated) {
        if (declarator_index < 0) return std::nullopt;
        const auto declared = details::declared_function(annotated->declarator, details::node_types(language));
        if (!declared) return std::nullopt;
        name_node = declared->name;
        member_shaped = declared->member_shaped;
        start = annotated->start;
    } else if (name_index >= 0) {
        name_node = captures[name_index].node;
    } else if (declarator_index >= 0) {
        // A C or C++ function whose declarator no pattern can follow to the
        // end (pointers, references and qualifiers nest to any depth, and
        // every further pattern costs the grammar's query compilation dearly):
        // the name is read from the declarator. The plain shape `f(...)` has
        // a pattern of its own, which alone yields it.
        const details::NodeTypes& types = details::node_types(language);
        const TSNode declarator = captures[declarator_index].node;
        if (details::is_plain_function_declarator(declarator, types)) return std::nullopt;
        const auto declared = details::declared_function(declarator, types);
        if (!declared) return std::nullopt;
        name_node = declared->name;
        member_shaped = declared->member_shaped;
    } else {
        return std::nullopt;
    }
    const std::string_view name = node_source(name_node, source);
    if (!text::is_valid_utf8(name)) return std::nullopt;
    // A keyword taken for a name is a misparse (c_family_keywords.hpp): no
    // symbol, so that what the definition seems to hold falls to the
    // definition around it.
    if (is_c_family_keyword(language, name)) return std::nullopt;

    model::Symbol symbol;
    symbol.name = std::string(name);
    symbol.kind = query.capture_kinds[captures[kind_index].index];
    // Taken for a method until settle_cpp_method_kinds has seen the whole file.
    if (language == Language::Cpp && member_shaped) symbol.kind = model::SymbolKind::Method;
    if (language == Language::Kotlin && is_kotlin_interface(definition)) symbol.kind = model::SymbolKind::Interface;
    symbol.start_line = line_of(ts_node_start_point(start));
    symbol.end_line = line_of(ts_node_end_point(definition));
    symbol.start_byte = ts_node_start_byte(start);
    symbol.end_byte = ts_node_end_byte(definition);
    definition_node = definition;
    return symbol;
}

// The text handed to the parser in one piece.
struct WholeText {
    std::string_view text;
};

const char* read_whole_text(void* payload, std::uint32_t byte_index, TSPoint, std::uint32_t* bytes_read) {
    const std::string_view text = static_cast<const WholeText*>(payload)->text;
    if (byte_index >= text.size()) {
        *bytes_read = 0;
        return "";
    }
    *bytes_read = static_cast<std::uint32_t>(text.size() - byte_index);
    return text.data() + byte_index;
}

// Progress callbacks of the parse and the query: true stops the work once the
// file's deadline has passed or its memory budget is spent, and records that
// it did.
struct BudgetWatch {
    FileDeadline* deadline;
    const FileMemoryBudget* memory;
    const TSParser* parser;
    bool stopped = false;
    bool memory_spent = false;

    bool check() {
        if (stopped) return true;
        memory_spent = memory->exceeded(ts_parser_branch_copies(parser));
        stopped = memory_spent || deadline->passed();
        return stopped;
    }
};

bool parse_over_budget(TSParseState* state) { return static_cast<BudgetWatch*>(state->payload)->check(); }
bool query_over_budget(TSQueryCursorState* state) { return static_cast<BudgetWatch*>(state->payload)->check(); }

// The tree of `text`; null when the parse failed or ran out of time or memory.
TsTreePtr parse_text(TSParser* parser, std::string_view text, BudgetWatch& watch) {
    WholeText whole{text};
    const TSInput input{&whole, read_whole_text, TSInputEncodingUTF8, nullptr};
    return TsTreePtr(ts_parser_parse_with_options(parser, nullptr, input, TSParseOptions{&watch, parse_over_budget}));
}

ParseError failed_to_parse() { return ParseError{ParseError::Kind::ParseFailed, "Failed to parse source code"}; }

// Removes the symbols marked in `dropped`; the remaining definitions keep
// pointing at their symbols.
void drop_marked(std::vector<model::Symbol>& symbols, std::vector<PendingDefinition>& definitions,
                 const std::vector<bool>& dropped) {
    std::vector<std::size_t> moved_to(symbols.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        moved_to[i] = kept;
        if (dropped[i]) continue;
        if (kept != i) symbols[kept] = std::move(symbols[i]);
        ++kept;
    }
    symbols.resize(kept);
    std::erase_if(definitions, [&](const PendingDefinition& definition) { return dropped[definition.symbol]; });
    for (PendingDefinition& definition : definitions) definition.symbol = moved_to[definition.symbol];
}

// One definition gives one symbol: a node that one pattern takes for a method
// and another for a function (a Python function written in a class body) is
// the method only.
void drop_function_twins(std::vector<model::Symbol>& symbols, std::vector<PendingDefinition>& definitions) {
    std::vector<const void*> methods;
    for (const PendingDefinition& definition : definitions) {
        if (symbols[definition.symbol].kind == model::SymbolKind::Method) methods.push_back(definition.node.id);
    }
    if (methods.empty()) return;
    std::sort(methods.begin(), methods.end(), std::less<>{});
    std::vector<bool> dropped(symbols.size(), false);
    bool any = false;
    for (const PendingDefinition& definition : definitions) {
        if (symbols[definition.symbol].kind == model::SymbolKind::Function &&
            std::binary_search(methods.begin(), methods.end(), definition.node.id, std::less<>{})) {
            dropped[definition.symbol] = true;
            any = true;
        }
    }
    if (any) drop_marked(symbols, definitions, dropped);
}

// A C or C++ struct, class or enum specifier without a body only names its
// type (`struct X *p`, `enum color c`, `struct X;`): it defines nothing. The
// queries take every specifier with a name, so that settling the kinds of
// C++ methods sees each name that the file shows to be a class's; the
// mentions are dropped after that.
void drop_type_mentions(std::vector<model::Symbol>& symbols, std::vector<PendingDefinition>& definitions,
                        Language language) {
    const details::NodeTypes& types = details::node_types(language);
    std::vector<bool> dropped(symbols.size(), false);
    bool any = false;
    for (const PendingDefinition& definition : definitions) {
        const model::SymbolKind kind = symbols[definition.symbol].kind;
        if (kind != model::SymbolKind::Struct && kind != model::SymbolKind::Class && kind != model::SymbolKind::Enum) {
            continue;
        }
        if (ts_node_is_null(types.child(definition.node, details::Field::Body))) {
            dropped[definition.symbol] = true;
            any = true;
        }
    }
    if (any) drop_marked(symbols, definitions, dropped);
}

}  // namespace

std::uint64_t language_setups_completed() { return g_setups_completed.load(std::memory_order_relaxed); }

bool SymbolParser::has_language(Language language) const {
    const auto index = static_cast<std::size_t>(language);
    return index < entries_.size() && entries_[index].has_value();
}

namespace {

using QueryResult = ParseResult<std::shared_ptr<const CompiledQuery>>;

// Both queries of a language. Compiling a query of a large grammar takes tens
// of milliseconds and happens once per process, on the first file of the
// language, while other threads wait for it: the first time, the two compile
// side by side on the pool. Errors are still taken in order, the symbol
// query's first.
std::pair<QueryResult, QueryResult> compile_both_queries(Language language) {
    if (queries_compiled(language)) return {compile_symbol_query(language), compile_super_query(language)};
    std::optional<QueryResult> symbol_query;
    std::optional<QueryResult> super_query;
    // Isolated: while it waits, this thread takes up no other file, which
    // could itself be waiting for the queries compiled here.
    system::isolate([&] {
        system::TaskGroup side;
        side.run([&] { symbol_query.emplace(compile_symbol_query(language)); });
        try {
            super_query.emplace(compile_super_query(language));
        } catch (...) {
            side.wait();
            throw;
        }
        side.wait();
    });
    return {std::move(*symbol_query), std::move(*super_query)};
}

}  // namespace

ParseResult<SymbolParser::LanguageEntry*> SymbolParser::entry_for(Language language) {
    auto& slot = entries_[static_cast<std::size_t>(language)];
    if (slot) return &*slot;
    auto parser = create_language_parser(language);
    if (!parser) return parser.error();
    auto [symbol_query, super_query] = compile_both_queries(language);
    if (!symbol_query) return symbol_query.error();
    if (!super_query) return super_query.error();
    slot.emplace(LanguageEntry{std::move(parser).value(), std::move(symbol_query).value(),
                               std::move(super_query).value()});
    g_setups_completed.fetch_add(1, std::memory_order_relaxed);
    return &*slot;
}

void SymbolParser::release_large_buffers(LanguageEntry& entry, Language language) {
    cursor_.reset();
    auto fresh = create_language_parser(language);
    if (!fresh) return;  // keep the old parser: it still works
    const TSLanguage* current = ts_parser_language(entry.parser.get());
    if (entry.dense && !ts_parser_set_language(fresh.value().get(), current)) return;
    entry.parser = std::move(fresh).value();
}

ParseResult<std::vector<model::Symbol>> SymbolParser::parse_symbols(std::string_view text, Language language,
                                                             model::SymbolDetail detail,
                                                             std::vector<model::NamedProperty>* properties) {
    if (language == Language::FSharp) {
        return ParseError{ParseError::Kind::UnsupportedLanguage,
                          "F# not yet supported (no tree-sitter grammar available)"};
    }
    if (static_cast<std::size_t>(language) >= kLanguageCount) {
        return ParseError{ParseError::Kind::UnsupportedLanguage, "Unknown language"};
    }
    auto entry = entry_for(language);
    if (!entry) return entry.error();

    // The library addresses text with 32-bit offsets; a longer text would be
    // parsed cut short, so it is refused instead.
    if (text.size() > UINT32_MAX) return failed_to_parse();
    // A scanner that recurses as deep as the text nests gets a thread whose
    // stack fits the nesting.
    const std::size_t scanner_stack = scanner_stack_bytes(text, language);
    if (scanner_stack == 0) return parse_with_entry(*entry.value(), text, language, detail, properties);
    if (scanner_stack > kScannerStackLimit) return failed_to_parse();
    std::optional<ParseResult<std::vector<model::Symbol>>> result;
    const bool ran = system::run_with_stack(
        scanner_stack, [&] { result.emplace(parse_with_entry(*entry.value(), text, language, detail, properties)); });
    if (!ran) return failed_to_parse();
    return std::move(*result);
}

ParseResult<std::vector<model::Symbol>> SymbolParser::parse_with_entry(LanguageEntry& lang, std::string_view text,
                                                                       Language language, model::SymbolDetail detail,
                                                                       std::vector<model::NamedProperty>* properties) {
    // The tree of a large text may take a hundred times its size: only a few
    // are parsed at once. The deadline starts once the text is admitted.
    const LargeTextAdmission admission(text.size());
    struct LargeBufferRelease {
        SymbolParser& owner;
        LanguageEntry& entry;
        Language language;
        bool large;
        ~LargeBufferRelease() {
            if (large) owner.release_large_buffers(entry, language);
        }
    } const release{*this, lang, language, text.size() >= kLargeTextBytes};
    FileDeadline deadline(text.size());
    // The grammar's guarded lexer and scanner ask it too (guarded_grammar.hpp).
    const ThreadDeadlineScope deadline_scope(deadline);
    const FileMemoryBudget memory(text.size());
    BudgetWatch watch{&deadline, &memory, lang.parser.get()};
    // The memory of a parse cut off for its size went back to this thread's
    // malloc arena, which would keep it: it is given back once the tree is
    // gone (this lives longer than the tree).
    struct TrimAfterOverrun {
        const BudgetWatch& watch;
        ~TrimAfterOverrun() {
            if (watch.memory_spent) ::malloc_trim(0);
        }
    } const trim{watch};
    // A C++ class whose head carries export macros is parsed with the macros
    // blanked out; everything after the parse reads the original text, at
    // the same offsets. A head that the blanked text still does not make a
    // class keeps its macros, and the text is parsed again.
    std::vector<ExportMacroClass> macro_classes;
    if (language == Language::Cpp) macro_classes = find_export_macro_classes(text);
    std::string blanked = macro_classes.empty() ? std::string() : blank_export_macros(text, macro_classes);
    TsTreePtr tree = parse_text(lang.parser.get(), macro_classes.empty() ? text : blanked, watch);
    if (tree && !macro_classes.empty()) {
        const std::vector<bool> read = read_as_classes(ts_tree_root_node(tree.get()), macro_classes);
        if (std::find(read.begin(), read.end(), false) != read.end()) {
            std::vector<ExportMacroClass> kept;
            for (std::size_t i = 0; i < read.size(); ++i) {
                if (read[i]) kept.push_back(macro_classes[i]);
            }
            blanked = kept.empty() ? std::string() : blank_export_macros(text, kept);
            tree = parse_text(lang.parser.get(), kept.empty() ? text : blanked, watch);
        }
    }
    if (!tree) {
        ts_parser_reset(lang.parser.get());
        return failed_to_parse();
    }

    // Error recovery spends its time in table lookups, which the dense copy
    // of the grammar answers directly; a language pays for that copy only
    // once its text is seen to need recovery. Trees are identical either way.
    if (!lang.dense && ts_node_has_error(ts_tree_root_node(tree.get()))) {
        const TSLanguage* grammar = ts_parser_language(lang.parser.get());
        if (const TSLanguage* dense = dense_parse_language(grammar)) {
            lang.dense = true;
            if (!ts_parser_set_language(lang.parser.get(), dense)) ts_parser_set_language(lang.parser.get(), grammar);
        }
    }

    // One cursor serves every call: exec resets it completely.
    if (!cursor_) {
        cursor_.reset(ts_query_cursor_new());
        ts_query_cursor_set_match_limit(cursor_.get(), kQueryMatchLimit);
    }
    const CompiledQuery& query = *lang.super_query;
    const TSQueryCursorOptions query_options{&watch, query_over_budget};
    ts_query_cursor_exec_with_options(cursor_.get(), query.query.get(), ts_tree_root_node(tree.get()), &query_options);

    std::vector<model::Symbol> symbols;
    std::vector<PendingDefinition> definitions;
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor_.get(), &match)) {
        if (!predicates_hold(query, match, text)) continue;
        TSNode definition{};
        if (auto symbol = symbol_from_match(query, match, text, language, definition)) {
            if (!ts_node_is_null(definition)) definitions.push_back({symbols.size(), definition});
            symbols.push_back(std::move(*symbol));
        }
    }
    if (watch.stopped || ts_query_cursor_did_exceed_match_limit(cursor_.get())) return failed_to_parse();
    drop_function_twins(symbols, definitions);
    if (language == Language::Cpp) settle_cpp_method_kinds(symbols, definitions, text);
    if (language == Language::Python) settle_python_method_kinds(symbols, definitions, text);
    if (language == Language::C || language == Language::Cpp) drop_type_mentions(symbols, definitions, language);
    if (detail == model::SymbolDetail::Full) fill_definition_details(symbols, definitions, text, language);
    if (properties && (language == Language::JavaScript || language == Language::TypeScript)) {
        *properties = named_properties(ts_tree_root_node(tree.get()), text);
    }
    if (watch.check()) return failed_to_parse();
    return symbols;
}

}  // namespace tarvelline::parser
