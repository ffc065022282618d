// pack, and the pack and map methods of Tarvelline.
#include "classes/tarvelline_object.hpp"
#include "frame/entry.hpp"
#include "frame/options.hpp"
#include "frame/results.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"
#include "compression/apply.hpp"
#include "default_ignores/default_ignores.hpp"
#include "frame/engine_errors.hpp"
#include "importance/file_importance.hpp"
#include "output/formatter.hpp"
#include "repomap/map_method.hpp"
#include "repomap/repo_map.hpp"
#include "scanner/content_pass.hpp"
#include "scanner/parallel.hpp"
#include "scanner/scan.hpp"
#include "scanner/symbol_pass.hpp"
#include "security/security.hpp"

namespace tarvelline::py {
namespace {

// Parameter positions here are the indexes that pack_body passes to args.text, args.u32 and the
// other readers.
constexpr const char* kPackParams[] = {"path", "format", "model", "compression",
                                       "map_budget", "max_symbols", "redact_secrets", "skip_symbols"};
// The trailing 1 matches the one leading parameter, path, that pack_body reads without a default.
constexpr FunctionSpec kPackSpec{"pack", nullptr, kPackParams, 1};

// Map settings and rendering shared by the function and the method.
std::string render(const model::Repository& repo, output::OutputFormat format, model::TokenModel model,
                   std::uint32_t map_budget, std::uint64_t max_symbols) {
    // The formatter is handed the same model as the map, so the token counts in the map and in the
    // document come from one model.
    repomap::RepoMapOptions options;
    options.max_symbols = max_symbols;
    options.map_budget = map_budget;
    options.model = model;
    const repomap::RepoMap map = repomap::build_repo_map(options, repo);
    return output::create_formatter(format, model)->format_with_map(repo, map);
}

// Defaults when omitted: xml, claude, balanced, a map budget of 2000 tokens, 50 symbols, redaction
// on, symbol extraction on.
Ref pack_body(const Arguments& args) {
    const std::string path = args.text(0);
    const std::string format_name = args.text(1, "xml");
    const std::string model_name = args.text(2, "claude");
    const std::string compression_name = args.text(3, "balanced");
    const std::uint32_t map_budget = args.u32(4, 2000);
    const std::uint64_t max_symbols = args.u64(5, 50);
    const bool redact_secrets = args.flag(6, true);
    const bool skip_symbols = args.flag(7, false);

    // Names are parsed before anything touches the disk.
    const output::OutputFormat format = format_argument(format_name);
    // A bad format, model or compression name fails here, before any scan begins.
    const model::TokenModel model = model_argument(model_name);
    const compression::CompressionLevel level = compression_argument(compression_name);

    // Only C++ values are touched inside the lambda. The finished document is turned into a Python
    // string after the lock is taken back.
    const std::string document = without_interpreter_lock([&] {
        model::Repository repo =
            scan_value_or_raise(scanner::scan_repository(path, scanner::road_scan_options(false, true)));
        default_ignores::apply_default_ignores(repo);
        // With skip_symbols the file texts are loaded but no symbols are extracted, so the map has
        // fewer symbols to rank.
        if (skip_symbols) scanner::load_file_contents(repo.files);
        else scanner::extract_symbols_parallel(repo.files);
        importance::score_file_importance(repo.files);
        // Comments are told from code before a mask can hide a quote.
        const compression::CommentLines comments = compression::find_comment_lines(repo.files, level);
        // Redaction runs after comment detection and before compression, so both the compressed
        // text and the rendered text carry masks.
        if (redact_secrets) security::redact_repository(repo.files);
        compression::apply_compression(repo.files, level, comments);
        return render(repo, format, model, map_budget, max_symbols);
    });
    return py_text(document);
}

// The method lists take no path, because the object holds it. They have no redact or skip flags
// either: the method always redacts and never extracts symbols itself.
constexpr const char* kMethodPackParams[] = {"format", "model", "compression", "map_budget", "max_symbols"};
constexpr const char* kMethodMapParams[] = {"map_budget", "max_symbols"};

}  // namespace

// A count of 0: every method parameter has a default.
const FunctionSpec kTarvellinePackSpec{"pack", "Tarvelline", kMethodPackParams, 0};
const FunctionSpec kTarvellineMapSpec{"map", "Tarvelline", kMethodMapParams, 0};

Ref tarvelline_pack(TarvellineState& state, const Arguments& args) {
    const std::string format_name = args.text(0, "xml");
    const std::string model_name = args.text(1, "claude");
    const std::string compression_name = args.text(2, "balanced");
    const std::uint32_t map_budget = args.u32(3, 2000);
    const std::uint64_t max_symbols = args.u64(4, 50);

    // The names are parsed only after the load, so a bad name still leaves the
    // repository loaded (the copy that follows cannot fail).
    const model::Repository& held = ensure_loaded(state);
    const output::OutputFormat format = format_argument(format_name);
    const model::TokenModel model = model_argument(model_name);
    const compression::CompressionLevel level = compression_argument(compression_name);
    const std::string document = without_interpreter_lock([&] {
        // The held repository is never changed: the road works on a copy.
        model::Repository repo = scanner::clone_repository(held);
        // Default ignores drop files only from the copy, so files() on the same object can still
        // list paths that pack leaves out.
        default_ignores::apply_default_ignores(repo);
        // No content or symbol pass runs here. Texts and symbols come as the held repository has
        // them.
        importance::score_file_importance(repo.files);
        // Secrets are masked as the function masks them by default: a document
        // meant for a language model never carries them in clear.
        const compression::CommentLines comments = compression::find_comment_lines(repo.files, level);
        security::redact_repository(repo.files);
        compression::apply_compression(repo.files, level, comments);
        return render(repo, format, model, map_budget, max_symbols);
    });
    return py_text(document);
}

namespace {

// The signature key is present only when the symbol has one. It is never set to None.
Ref key_symbol_to_dict(const repomap::RankedSymbol& symbol) {
    Ref d = new_dict();
    set_dict_str(d.get(), "name", symbol.name);
    set_dict_str(d.get(), "kind", symbol.kind);
    set_dict_str(d.get(), "file", symbol.file);
    set_dict_u32(d.get(), "line", symbol.line);
    set_dict_u32(d.get(), "rank", symbol.rank);
    set_dict_f32(d.get(), "importance", symbol.importance);
    if (symbol.signature) set_dict_str(d.get(), "signature", *symbol.signature);
    return d;
}

}  // namespace

// The map is built straight from the held repository, with no copy, no default ignores, no
// compression and no redaction. Defaults are 2000 tokens and 50 symbols.
Ref tarvelline_map(TarvellineState& state, const Arguments& args) {
    const std::uint32_t map_budget = args.u32(0, 2000);
    const std::uint64_t max_symbols = args.u64(1, 50);
    const model::Repository& held = ensure_loaded(state);
    const repomap::RepoMap map =
        without_interpreter_lock([&] { return repomap::map_held_repository(held, map_budget, max_symbols); });
    Ref d = new_dict();
    set_dict_str(d.get(), "summary", map.summary);
    set_dict_u32(d.get(), "token_count", map.token_count);
    set_dict_object(d.get(), "key_symbols", new_list_exact(map.key_symbols, key_symbol_to_dict).get());
    return d;
}

// The "--" line after the signature is CPython's marker that lets inspect read the signature from
// the docstring.
const PyMethodDef kPackFunction = function_def<kPackSpec, pack_body>(
    "pack(path, format=\"xml\", model=\"claude\", compression=\"balanced\", map_budget=2000, max_symbols=50, "
    "redact_secrets=True, skip_symbols=False)\n--\n\n"
    "Pack a repository into an LLM-optimized format\n\n"
    "Scans the repository, ranks its files and symbols by importance and renders\n"
    "everything into one document, ready to paste into a prompt.\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    format: Output format: xml, markdown, json, yaml, toon or plain (default: \"xml\")\n"
    "    model: Model whose token counts are reported (default: \"claude\")\n"
    "    compression: none, minimal, balanced, aggressive, extreme, focused or semantic (default: \"balanced\")\n"
    "    map_budget: Token budget of the repository map (default: 2000)\n"
    "    max_symbols: Maximum number of key symbols in the map (default: 50)\n"
    "    redact_secrets: Mask detected secrets in file contents (default: True)\n"
    "    skip_symbols: Skip symbol extraction for speed (default: False)\n\n"
    "Returns:\n"
    "    The packed document as a string\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> context = tarvelline.pack(\"/path/to/repo\", format=\"markdown\", model=\"gpt-4o\")");

}  // namespace tarvelline::py
