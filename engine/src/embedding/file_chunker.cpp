#include "embedding/file_chunker.hpp"

#include <algorithm>
#include <array>

#include "embedding/file_reading.hpp"
#include "embedding/hasher.hpp"
#include "embedding/semantic_tags.hpp"
#include "embedding/shown_symbol.hpp"
#include "embedding/symbol_parts.hpp"
#include "parser/header_language.hpp"
#include "parser/language.hpp"
#include "parser/thread_parser.hpp"
#include "security/masked_text.hpp"
#include "text/line_excerpt.hpp"
#include "text/unicode_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::embedding {
namespace {

// Source extensions dropped from the module path; none is a suffix of another.
constexpr std::array<std::string_view, 18> kModuleExtensions = {
    ".rs", ".py", ".ts", ".tsx", ".js", ".jsx", ".go", ".java", ".c",
    ".cpp", ".h", ".hpp", ".rb", ".php", ".cs", ".kt", ".swift", ".scala",
};

// Lines [from, to) of `lines` joined with "\n", nothing added around them.
std::string join_lines(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
    std::size_t size = 0;
    for (std::size_t i = from; i < to; ++i) size += lines[i].size() + 1;
    std::string out;
    out.reserve(size);
    for (std::size_t i = from; i < to; ++i) {
        if (i != from) out.push_back('\n');
        out.append(lines[i]);
    }
    return out;
}

// A chunk text as it is cut from the file on disk, which decides where a
// chunk is cut and whether it is kept, and as the chunk shows it: with the
// file's secrets masked, when it has any.
struct CutText {
    std::string cut;
    std::optional<std::string> masked;  // absent when nothing of the file is masked

    const std::string& shown() const { return masked ? *masked : cut; }
    std::string take_shown() && { return masked ? std::move(*masked) : std::move(cut); }
};

// The lines of a file as they are on disk, and the mask of its secrets.
struct SourceLines {
    std::string_view text;
    std::vector<std::string_view> lines;          // views into `text`
    const security::MaskedText* mask = nullptr;  // null when nothing is masked
};

// Excerpts of the file's lines with each part shown masked.
std::string masked_excerpt_lines(const security::MaskedText& mask, std::vector<text::LineExcerpt> excerpts) {
    for (text::LineExcerpt& excerpt : excerpts) {
        excerpt.head = mask.shown(excerpt.head);
        excerpt.tail = mask.shown(excerpt.tail);
    }
    std::string out;
    text::append_excerpt_lines(out, excerpts);
    return out;
}

std::size_t longest_line(std::string_view text) {
    std::size_t longest = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const bool has_break = end != std::string_view::npos;
        if (!has_break) end = text.size();
        std::size_t len = end - pos;
        if (has_break && len > 0 && text[end - 1] == '\r') --len;
        longest = std::max(longest, len);
        pos = end + 1;
    }
    return longest;
}

// The language of a file by the last component of its path and its text.
std::optional<parser::Language> language_of(std::string_view path, std::string_view text) {
    const std::size_t slash = path.rfind('/');
    return parser::language_of_file(slash == std::string_view::npos ? path : path.substr(slash + 1), text);
}

// The chunk file name: the canonical path below the root, as UTF-8, '/' only.
std::string chunk_file_name(std::string_view canonical, std::string_view root) {
    std::string_view below = canonical.substr(std::min(root.size(), canonical.size()));
    while (below.starts_with('/')) below.remove_prefix(1);
    std::string name = text::utf8_lossy(below);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

EmbedChunk new_chunk(std::string content, std::uint32_t tokens, EmbedChunkKind kind, const FileChunkInput& input) {
    EmbedChunk chunk;
    ChunkHash hash = hash_chunk_content(content);
    chunk.id = std::move(hash.id);
    chunk.full_hash = std::move(hash.full_hash);
    chunk.content = std::move(content);
    chunk.tokens = tokens;
    chunk.kind = kind;
    chunk.source.file = input.file;
    chunk.source.language = input.language;
    return chunk;
}

// The chunk of a text: its content, id and token count are those of the text
// as shown; `cut_tokens`, the count of the text as cut, stands when they agree.
EmbedChunk new_chunk(CutText text, std::uint32_t cut_tokens, EmbedChunkKind kind, const FileChunkInput& input,
                     model::TokenModel model, const tokenizer::Tokenizer& tokenizer) {
    const std::uint32_t tokens = text.masked ? count_chunk_tokens(model, tokenizer, *text.masked) : cut_tokens;
    return new_chunk(std::move(text).take_shown(), tokens, kind, input);
}

// The name that every part of a symbol carries: the symbol's name up to its
// first line break. A name is one line but for an import statement, whose
// name is its whole text; repeated in each of its parts, a long statement
// (a Go import block) would cost its size once per part.
std::string_view part_name(std::string_view name) {
    const std::size_t feed = name.find('\n');
    if (feed == std::string_view::npos) return name;
    name = name.substr(0, feed);
    if (name.ends_with('\r')) name.remove_suffix(1);
    return name;
}

// Cuts the parts of one symbol text (lines `from`..`from + N` of the file).
// `shown` is the symbol with its texts as the chunks show them.
void append_parts(const EmbedChunker& chunker, model::TokenModel model, const FileChunkInput& input,
                  const model::Symbol& shown, const CutText& symbol_text, std::uint32_t symbol_tokens,
                  std::uint64_t from, std::vector<EmbedChunk>& out) {
    const EmbedSettings& s = chunker.settings;
    const std::vector<std::string_view> lines = split_chunk_lines(symbol_text.cut);
    // Masking keeps every line break, so the shown text has the same lines.
    const std::vector<std::string_view> masked_lines =
        symbol_text.masked ? split_chunk_lines(*symbol_text.masked) : std::vector<std::string_view>{};
    const PartPlan plan = plan_symbol_parts(lines.size(), symbol_tokens, s.max_tokens, s.overlap_tokens);
    const std::string parent_id = hash_chunk_content(symbol_text.shown()).id;
    const std::string_view name = part_name(shown.name);
    const std::size_t first = out.size();
    std::uint32_t kept = 0;
    for_each_symbol_part(plan, lines.size(), [&](std::uint64_t start, std::uint64_t end) {
        CutText text{join_lines(lines, start, end), std::nullopt};
        const std::uint32_t tokens = count_chunk_tokens(model, chunker.tokenizer, text.cut);
        if (tokens < s.min_tokens) return false;
        if (symbol_text.masked) {
            text.masked = join_lines(masked_lines, std::min<std::size_t>(start, masked_lines.size()),
                                     std::min<std::size_t>(end, masked_lines.size()));
        }
        ++kept;
        EmbedChunk chunk =
            new_chunk(std::move(text), tokens, EmbedChunkKind::FunctionPart, input, model, chunker.tokenizer);
        chunk.source.lines = {static_cast<std::uint32_t>(from + start + 1), static_cast<std::uint32_t>(from + end)};
        chunk.source.symbol = std::string(name) + "_part" + std::to_string(kept);
        chunk.source.parent = std::string(name);
        chunk.source.visibility = shown.visibility;
        chunk.context.docstring = shown.docstring;
        chunk.context.signature = shown.signature;
        chunk.part = ChunkPart{kept, 0, parent_id, shown.signature.value_or(std::string())};
        out.push_back(std::move(chunk));
        return true;
    });
    for (std::size_t i = first; i < out.size(); ++i) out[i].part->of = kept;
}

void append_symbol_chunks(const EmbedChunker& chunker, model::TokenModel model, const FileChunkInput& input,
                          const SourceLines& source, const model::Symbol& symbol, const model::Symbol& shown,
                          std::vector<EmbedChunk>& out) {
    const EmbedSettings& s = chunker.settings;
    const std::uint64_t n = source.lines.size();
    const std::uint64_t start0 = symbol.start_line == 0 ? 0 : symbol.start_line - 1;
    const std::uint64_t from = start0 > s.context_lines ? start0 - s.context_lines : 0;
    const std::uint64_t to = std::min<std::uint64_t>(std::min<std::uint64_t>(symbol.end_line, n) + s.context_lines, n);
    // A symbol reported beyond the end of the text has no lines to cut.
    if (from >= to) return;

    // A very long line keeps only the symbol's bytes on it and a margin
    // (text/line_excerpt.hpp), so that symbols sharing a minified line do not
    // each repeat it whole.
    const text::TextSpan span{symbol.start_line, symbol.end_line, symbol.start_byte, symbol.end_byte};
    std::vector<text::LineExcerpt> excerpts = text::span_line_excerpts(source.text, source.lines, from + 1, to, span);
    CutText text;
    text::append_excerpt_lines(text.cut, excerpts);
    if (source.mask) text.masked = masked_excerpt_lines(*source.mask, std::move(excerpts));
    const std::uint32_t tokens = count_chunk_tokens(model, chunker.tokenizer, text.cut);
    if (s.max_tokens != 0 && tokens > s.max_tokens) {
        append_parts(chunker, model, input, shown, text, tokens, from, out);
        return;
    }
    EmbedChunk chunk =
        new_chunk(std::move(text), tokens, chunk_kind_of_symbol(symbol.kind), input, model, chunker.tokenizer);
    chunk.source.lines = {static_cast<std::uint32_t>(from + 1), static_cast<std::uint32_t>(to)};
    chunk.source.symbol = shown.name;
    chunk.source.fqn = qualified_name(input.file, shown);
    chunk.source.parent = shown.parent;
    chunk.source.visibility = shown.visibility;
    chunk.source.is_test = input.path_is_test || is_test_symbol_name(symbol.name);
    chunk.context.docstring = shown.docstring;
    chunk.context.signature = shown.signature;
    chunk.context.calls = shown.calls;
    chunk.context.tags = semantic_tags(shown);
    out.push_back(std::move(chunk));
}

}  // namespace

std::vector<std::string_view> split_chunk_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        std::size_t len = end - pos;
        if (len > 0 && text[end - 1] == '\r') --len;
        lines.push_back(text.substr(pos, len));
        pos = end + 1;
    }
    return lines;
}

void sort_symbols_by_position(std::vector<model::Symbol>& symbols) {
    std::stable_sort(symbols.begin(), symbols.end(), [](const model::Symbol& a, const model::Symbol& b) {
        if (a.start_line != b.start_line) return a.start_line < b.start_line;
        if (a.end_line != b.end_line) return a.end_line < b.end_line;
        return a.name < b.name;
    });
}

std::string module_path_of(std::string_view file) {
    for (std::string_view ext : kModuleExtensions) {
        if (file.ends_with(ext)) {
            file.remove_suffix(ext.size());
            break;
        }
    }
    std::string out;
    out.reserve(file.size() + 8);
    for (char c : file) {
        if (c == '/' || c == '\\') out.append("::");
        else out.push_back(c);
    }
    return out;
}

std::string qualified_name(std::string_view file, const model::Symbol& symbol) {
    std::string fqn = module_path_of(file);
    fqn.append("::");
    if (symbol.parent) fqn.append(*symbol.parent).append("::");
    fqn.append(symbol.name);
    return fqn;
}

bool is_test_symbol_name(std::string_view name) {
    const std::string lower = text::to_lower_full(name);
    const std::string_view l = lower;
    return l.starts_with("test_") || l.ends_with("_test") || l.find("_test_") != std::string_view::npos;
}

bool is_test_path(std::string_view path) {
    const std::string lower = text::to_lower_full(text::utf8_lossy(path));
    const std::string_view l = lower;
    return l.find("test") != std::string_view::npos || l.find("spec") != std::string_view::npos;
}

std::optional<EmbedChunk> make_top_level_chunk(const EmbedChunker& chunker, const std::vector<std::string_view>& lines,
                                               const std::vector<model::Symbol>& symbols, const std::string& file,
                                               const std::string& language, const security::MaskedText* mask) {
    const std::size_t n = lines.size();
    if (n == 0) return std::nullopt;
    // Coverage as a difference array: one pass over the symbols, one over the lines.
    std::vector<std::int64_t> delta(n + 1, 0);
    for (const model::Symbol& symbol : symbols) {
        const std::size_t first = symbol.start_line == 0 ? 0 : symbol.start_line - 1;
        const std::size_t last = std::min<std::size_t>(symbol.end_line, n);  // exclusive, 0-based
        if (first >= last) continue;
        ++delta[first];
        --delta[last];
    }
    std::string text;
    std::string masked;
    std::int64_t depth = 0;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        depth += delta[i];
        if (depth > 0) continue;
        if (any) text.push_back('\n');
        text.append(lines[i]);
        if (mask) {
            if (any) masked.push_back('\n');
            masked.append(mask->shown(lines[i]));
        }
        any = true;
    }
    const std::string_view trimmed = text::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    const std::uint32_t tokens = count_chunk_tokens(chunker.settings, chunker.tokenizer, trimmed);
    if (tokens < chunker.settings.min_tokens) return std::nullopt;
    FileChunkInput input{file, language, false};
    // A masked character is never white space at either end of the text: the
    // masked text trims to the same lines.
    CutText cut{std::string(trimmed), std::nullopt};
    if (mask) cut.masked = std::string(text::trim_white_space(masked));
    EmbedChunk chunk = new_chunk(std::move(cut), tokens, EmbedChunkKind::TopLevel, input,
                                 chunk_token_model(chunker.settings), chunker.tokenizer);
    chunk.source.lines = {1, static_cast<std::uint32_t>(n)};
    chunk.source.symbol = "<top_level>";
    return chunk;
}

std::vector<EmbedChunk> chunk_source_text(const EmbedChunker& chunker, const FileChunkInput& input,
                                          std::string_view text, std::vector<model::Symbol> symbols) {
    if (symbols.size() > 1) sort_symbols_by_position(symbols);
    // Chunks are cut from the text as it is and then shown with its secrets
    // masked, so that a secret moves no boundary and costs no chunk.
    std::optional<security::MaskedText> mask;
    if (chunker.security_scanner) {
        mask.emplace(*chunker.security_scanner, text);
        if (!mask->masks_anything()) mask.reset();
    }
    const SourceLines source{text, split_chunk_lines(text), mask ? &*mask : nullptr};
    const std::vector<std::size_t> stretches = mask ? stretch_starts(symbols) : std::vector<std::size_t>{};
    const model::TokenModel model = chunk_token_model(chunker.settings);
    std::vector<EmbedChunk> chunks;
    chunks.reserve(symbols.size() + 2);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const model::Symbol& symbol = symbols[i];
        if (!chunker.settings.include_imports && symbol.kind == model::SymbolKind::Import) continue;
        if (mask) {
            const model::Symbol shown = shown_symbol(*mask, text, symbol, stretches[i]);
            append_symbol_chunks(chunker, model, input, source, symbol, shown, chunks);
        } else {
            append_symbol_chunks(chunker, model, input, source, symbol, symbol, chunks);
        }
    }
    if (chunker.settings.include_top_level && !symbols.empty()) {
        if (auto top = make_top_level_chunk(chunker, source.lines, symbols, input.file, input.language, source.mask)) {
            chunks.push_back(std::move(*top));
        }
    }
    return chunks;
}

EmbedResult<std::vector<EmbedChunk>> chunk_file_for_embedding(const EmbedChunker& chunker, std::string_view path,
                                                              std::string_view root) {
    EmbedResult<std::string> canonical = canonical_path(path);
    if (!canonical) return std::move(canonical).error();
    if (!path_is_under(canonical.value(), root)) {
        return EmbedError{EmbedError::PathTraversal{canonical.value(), std::string(root)}};
    }
    const std::string_view below_root = std::string_view(canonical.value()).substr(
        std::min(canonical.value().size(), root.size() + (root.ends_with('/') ? 0 : 1)));
    EmbedResult<std::string> read =
        read_source_file(canonical.value(), below_root, path, chunker.limits.max_file_size);
    if (!read) return std::move(read).error();
    std::string text = std::move(read).value();
    const std::size_t longest = longest_line(text);
    if (longest > chunker.limits.max_line_length) {
        return EmbedError{EmbedError::LineTooLong{std::string(path), longest, chunker.limits.max_line_length}};
    }

    FileChunkInput input;
    input.file = chunk_file_name(canonical.value(), root);
    // Decided on the text as read, before any secret is masked in it.
    const std::optional<parser::Language> language = language_of(path, text);
    input.language = language ? std::string(parser::display_name(*language)) : std::string("unknown");
    input.path_is_test = is_test_path(path);

    std::vector<model::Symbol> symbols;
    if (language) {
        auto parsed = parser::parse_with_thread_parser(parser::ThreadParser::Local, text, *language);
        if (parsed) symbols = std::move(parsed).value();
    }
    return chunk_source_text(chunker, input, text, std::move(symbols));
}

}  // namespace tarvelline::embedding
