// The GitRepo class: type object, construction, repr and the method table.
#include <memory>

#include "classes/git_repo_object.hpp"
#include "classes/object_hold.hpp"
#include "frame/call_guard.hpp"
#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

// Instance layout. state is an owning raw pointer set in git_repo_new and deleted in
// git_repo_dealloc. hold counts the shared and exclusive calls currently running on this object.
struct GitRepoObject {
    PyObject_HEAD
    GitRepoState* state;
    HoldState hold;
};

constexpr const char* kClassName = "GitRepo";

// The cast is sound only once self is known to be a GitRepo, either through require_instance or
// because a slot of this type was called.
GitRepoObject* as_object(PyObject* self) { return reinterpret_cast<GitRepoObject*>(self); }

// Every method and repr passes through here. guarded_call turns C++ exceptions into Python errors,
// the type check precedes the cast, and a Shared hold lets calls overlap but fails while an
// exclusive hold exists. The hold is dropped on scope exit, even when body throws.
template <class F>
PyObject* with_shared_hold(PyObject* self, F&& body) {
    // The lambda returns a Ref, so ownership of the result passes to guarded_call.
    return guarded_call([&]() -> Ref {
        require_instance(self, git_repo_type_object(), kClassName);
        GitRepoObject* object = as_object(self);
        // Raises "Already mutably borrowed" if an exclusive hold is active.
        Hold hold(object->hold, Hold::Mode::Shared);
        // The state is passed as const, so method bodies can only read the repository handle.
        return body(static_cast<const GitRepoState&>(*object->state));
    });
}

// Spec and Run are template parameters, so each table entry gets its own instantiation. Arguments
// are parsed after the type check and inside the hold, so a bad receiver is reported before any
// bad argument.
template <const FunctionSpec& Spec, Ref (*Run)(const GitRepoState&, const Arguments&)>
PyObject* method_with_arguments(PyObject* self, PyObject* args, PyObject* kwargs) {
    return with_shared_hold(self, [&](const GitRepoState& repo) {
        Arguments arguments(Spec, args, kwargs);
        return Run(repo, arguments);
    });
}

// Used with METH_NOARGS, so the second parameter is always null and is ignored.
template <Ref (*Run)(const GitRepoState&)>
PyObject* method_without_arguments(PyObject* self, PyObject* /*unused*/) {
    return with_shared_hold(self, [](const GitRepoState& repo) { return Run(repo); });
}

constexpr const char* kNewParams[] = {"path"};
// The path is required; it is read as text and passed to open_git_repo_state.
constexpr FunctionSpec kNewSpec{"__new__", kClassName, kNewParams, 1};

// Required counts: parameters with defaults (count, days, path=None) come last.
constexpr const char* kDiffFilesParams[] = {"from_ref", "to_ref"};
// Both refs are required; neither has a default.
constexpr FunctionSpec kDiffFilesSpec{"diff_files", kClassName, kDiffFilesParams, 2};
constexpr const char* kLogParams[] = {"count"};
// With zero required, count may be omitted; the docstring gives its default as 10.
constexpr FunctionSpec kLogSpec{"log", kClassName, kLogParams, 0};
constexpr const char* kFileLogParams[] = {"path", "count"};
constexpr FunctionSpec kFileLogSpec{"file_log", kClassName, kFileLogParams, 1};
constexpr const char* kPathParams[] = {"path"};
constexpr FunctionSpec kBlameSpec{"blame", kClassName, kPathParams, 1};
constexpr const char* kDiffContentParams[] = {"from_ref", "to_ref", "path"};
constexpr FunctionSpec kDiffContentSpec{"diff_content", kClassName, kDiffContentParams, 3};
constexpr FunctionSpec kUncommittedDiffSpec{"uncommitted_diff", kClassName, kPathParams, 1};
constexpr FunctionSpec kHasChangesSpec{"has_changes", kClassName, kPathParams, 1};
constexpr FunctionSpec kLastModifiedCommitSpec{"last_modified_commit", kClassName, kPathParams, 1};
constexpr const char* kFrequencyParams[] = {"path", "days"};
// Only path is required; days may be left out, and the docstring gives 30 as its default.
constexpr FunctionSpec kFileChangeFrequencySpec{"file_change_frequency", kClassName, kFrequencyParams, 1};
constexpr const char* kFileAtRefParams[] = {"path", "git_ref"};
constexpr FunctionSpec kFileAtRefSpec{"file_at_ref", kClassName, kFileAtRefParams, 2};
// This reuses the diff_content names but requires only 2, so path becomes optional here, whereas
// diff_content requires all 3.
constexpr FunctionSpec kDiffHunksSpec{"diff_hunks", kClassName, kDiffContentParams, 2};
// The same kPathParams list serves uncommitted_diff with 1 required and this method with 0, so
// here path may be omitted.
constexpr FunctionSpec kUncommittedHunksSpec{"uncommitted_hunks", kClassName, kPathParams, 0};
constexpr FunctionSpec kStagedHunksSpec{"staged_hunks", kClassName, kPathParams, 0};

// The flags for methods that take positional and keyword arguments; parsing itself is done by
// Arguments against each spec.
constexpr int kArgs = METH_VARARGS | METH_KEYWORDS;

// Each docstring begins with "name($self, ...)\n--\n\n", which CPython reads as the text
// signature. The table must end in the all-null sentinel entry.
PyMethodDef kMethods[] = {
    {"current_branch", as_cfunction(&method_without_arguments<git_current_branch>), METH_NOARGS,
     "current_branch($self)\n--\n\nGet the current branch name\n\n"
     "Returns:\n    The branch name, or \"HEAD\" when HEAD is detached"},
    {"current_commit", as_cfunction(&method_without_arguments<git_current_commit>), METH_NOARGS,
     "current_commit($self)\n--\n\nGet the current commit hash\n\n"
     "Returns:\n    The full hash of the commit HEAD points to"},
    {"status", as_cfunction(&method_without_arguments<git_status>), METH_NOARGS,
     "status($self)\n--\n\nGet working tree status\n\n"
     "Returns both staged and unstaged changes.\n\n"
     "Returns:\n    List of dicts with path, old_path (renames only) and status"},
    {"diff_files", as_cfunction(&method_with_arguments<kDiffFilesSpec, git_diff_files>), kArgs,
     "diff_files($self, from_ref, to_ref)\n--\n\nGet files changed between two commits\n\n"
     "Args:\n    from_ref: Starting revision\n    to_ref: Ending revision\n\n"
     "Returns:\n    List of dicts with path, old_path (renames only), status, additions and deletions"},
    {"log", as_cfunction(&method_with_arguments<kLogSpec, git_log>), kArgs,
     "log($self, count=10)\n--\n\nGet recent commits\n\n"
     "Args:\n    count: Maximum number of commits (default: 10)\n\n"
     "Returns:\n    List of dicts with hash, short_hash, author, email, date and message"},
    {"file_log", as_cfunction(&method_with_arguments<kFileLogSpec, git_file_log>), kArgs,
     "file_log($self, path, count=10)\n--\n\nGet commits that modified a specific file\n\n"
     "Args:\n    path: File path relative to the repository root\n"
     "    count: Maximum number of commits (default: 10)\n\n"
     "Returns:\n    List of dicts with hash, short_hash, author, email, date and message"},
    {"blame", as_cfunction(&method_with_arguments<kBlameSpec, git_blame>), kArgs,
     "blame($self, path)\n--\n\nGet blame information for a file\n\n"
     "Args:\n    path: File path relative to the repository root\n\n"
     "Returns:\n    List of dicts with commit, author, date and line_number, one per line"},
    {"ls_files", as_cfunction(&method_without_arguments<git_ls_files>), METH_NOARGS,
     "ls_files($self)\n--\n\nGet list of files tracked by git\n\n"
     "Returns:\n    List of paths relative to the repository root"},
    {"diff_content", as_cfunction(&method_with_arguments<kDiffContentSpec, git_diff_content>), kArgs,
     "diff_content($self, from_ref, to_ref, path)\n--\n\nGet diff content between two commits for a file\n\n"
     "Args:\n    from_ref: Starting revision\n    to_ref: Ending revision\n"
     "    path: File path relative to the repository root\n\n"
     "Returns:\n    The unified diff as a string"},
    {"uncommitted_diff", as_cfunction(&method_with_arguments<kUncommittedDiffSpec, git_uncommitted_diff>), kArgs,
     "uncommitted_diff($self, path)\n--\n\nGet diff content for uncommitted changes in a file\n\n"
     "Includes both staged and unstaged changes compared to HEAD.\n\n"
     "Args:\n    path: File path relative to the repository root\n\n"
     "Returns:\n    The unified diff as a string"},
    {"all_uncommitted_diffs", as_cfunction(&method_without_arguments<git_all_uncommitted_diffs>), METH_NOARGS,
     "all_uncommitted_diffs($self)\n--\n\nGet diff for all uncommitted changes\n\n"
     "Returns combined diff for all changed files.\n\n"
     "Returns:\n    The unified diff as a string"},
    {"has_changes", as_cfunction(&method_with_arguments<kHasChangesSpec, git_has_changes>), kArgs,
     "has_changes($self, path)\n--\n\nCheck if a file has uncommitted changes\n\n"
     "Args:\n    path: File path relative to the repository root\n\n"
     "Returns:\n    True when git reports the file as changed or untracked"},
    {"last_modified_commit", as_cfunction(&method_with_arguments<kLastModifiedCommitSpec, git_last_modified_commit>),
     kArgs,
     "last_modified_commit($self, path)\n--\n\nGet the last commit that modified a file\n\n"
     "Args:\n    path: File path relative to the repository root\n\n"
     "Returns:\n    Dict with hash, short_hash, author, email, date and message"},
    {"file_change_frequency",
     as_cfunction(&method_with_arguments<kFileChangeFrequencySpec, git_file_change_frequency>), kArgs,
     "file_change_frequency($self, path, days=30)\n--\n\nGet file change frequency in recent days\n\n"
     "Useful for determining file importance based on recent activity.\n\n"
     "Args:\n    path: File path relative to the repository root\n"
     "    days: How many days back to look (default: 30)\n\n"
     "Returns:\n    Number of commits that touched the file in that period"},
    {"file_at_ref", as_cfunction(&method_with_arguments<kFileAtRefSpec, git_file_at_ref>), kArgs,
     "file_at_ref($self, path, git_ref)\n--\n\nGet file content at a specific git ref (commit, branch, tag)\n\n"
     "Uses `git show <ref>:<path>` to retrieve the file content at that revision.\n\n"
     "Args:\n    path: File path relative to the repository root\n"
     "    git_ref: Commit, branch or tag\n\n"
     "Returns:\n    The file content as a string\n\n"
     "Example:\n    >>> repo = GitRepo(\"/path/to/repo\")\n"
     "    >>> old = repo.file_at_ref(\"src/main.py\", \"HEAD~1\")"},
    {"diff_hunks", as_cfunction(&method_with_arguments<kDiffHunksSpec, git_diff_hunks>), kArgs,
     "diff_hunks($self, from_ref, to_ref, path=None)\n--\n\nParse diff between two refs into structured hunks\n\n"
     "Returns detailed hunk information including line numbers for each change.\n"
     "Useful for PR review tools that need to post comments at specific lines.\n\n"
     "Args:\n    from_ref: Starting revision\n    to_ref: Ending revision\n"
     "    path: Restrict the diff to one file (default: None, every file)\n\n"
     "Returns:\n    List of dicts with old_start, old_count, new_start, new_count, header and lines\n\n"
     "Example:\n    >>> repo = GitRepo(\"/path/to/repo\")\n"
     "    >>> for hunk in repo.diff_hunks(\"main\", \"HEAD\"):\n"
     "    ...     print(hunk[\"header\"], len(hunk[\"lines\"]))"},
    {"uncommitted_hunks", as_cfunction(&method_with_arguments<kUncommittedHunksSpec, git_uncommitted_hunks>), kArgs,
     "uncommitted_hunks($self, path=None)\n--\n\n"
     "Parse uncommitted changes (working tree vs HEAD) into structured hunks\n\n"
     "Args:\n    path: Restrict the diff to one file (default: None, every file)\n\n"
     "Returns:\n    List of dicts with old_start, old_count, new_start, new_count, header and lines\n\n"
     "Example:\n    >>> repo = GitRepo(\"/path/to/repo\")\n"
     "    >>> hunks = repo.uncommitted_hunks(\"src/main.py\")"},
    {"staged_hunks", as_cfunction(&method_with_arguments<kStagedHunksSpec, git_staged_hunks>), kArgs,
     "staged_hunks($self, path=None)\n--\n\nParse staged changes into structured hunks\n\n"
     "Args:\n    path: Restrict the diff to one file (default: None, every file)\n\n"
     "Returns:\n    List of dicts with old_start, old_count, new_start, new_count, header and lines\n\n"
     "Example:\n    >>> repo = GitRepo(\"/path/to/repo\")\n"
     "    >>> hunks = repo.staged_hunks()"},
    {nullptr, nullptr, 0, nullptr},
};

// The repository is opened before the instance is allocated, so an open failure leaves no object
// to free. unique_ptr deletes the state if allocation throws, and release() hands ownership over
// only once self exists.
PyObject* git_repo_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return guarded_call([&]() -> Ref {
        Arguments arguments(kNewSpec, args, kwargs);
        auto state = std::make_unique<GitRepoState>(open_git_repo_state(arguments.text(0)));
        Ref self(allocate_instance(type));
        as_object(self.get())->state = state.release();
        // Starts with no shared or exclusive holds.
        as_object(self.get())->hold = HoldState{};
        return self;
    });
}

// The state is deleted before the memory is freed, because the pointer lives inside that memory.
void git_repo_dealloc(PyObject* self) {
    delete as_object(self)->state;
    free_instance(self);
}

// repr reads no state, but it still gets the type check and a shared hold, so it fails while an
// exclusive hold is active.
PyObject* git_repo_repr(PyObject* self) {
    return with_shared_hold(self, [](const GitRepoState&) { return py_text("GitRepo(<git repository>)"); });
}

// The leading "GitRepo(path)\n--\n\n" gives the class its text signature.
constexpr const char kClassDoc[] =
    "GitRepo(path)\n--\n\n"
    "Git repository wrapper for Python\n"
    "\n"
    "Provides access to git operations like status, diff, log, and blame.\n"
    "\n"
    "Example:\n"
    "    >>> from tarvelline import GitRepo\n"
    "    >>> repo = GitRepo(\"/path/to/repo\")\n"
    "    >>> print(repo.current_branch())\n"
    "    >>> for entry in repo.status():\n"
    "    ...     print(entry[\"path\"], entry[\"status\"])";

// Functions and data alike go in through void*, so the const doc string needs const_cast. The list
// ends with the {0, nullptr} entry.
PyType_Slot kSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&git_repo_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&git_repo_dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(&git_repo_repr)},
    {Py_tp_methods, kMethods},
    {Py_tp_doc, const_cast<char*>(kClassDoc)},
    {0, nullptr},
};

// The basic size covers the whole GitRepoObject, and the item size is 0. Without
// Py_TPFLAGS_BASETYPE, the type cannot be subclassed.
PyType_Spec kSpec = {"builtins.GitRepo", sizeof(GitRepoObject), 0, Py_TPFLAGS_DEFAULT, kSlots};

}  // namespace

// The type is created on the first call and cached. If PyType_FromSpec fails, it stays null, so
// the next call tries again, and require_instance reports a null type as a Fault.
PyObject* git_repo_type_object() {
    static PyObject* type = nullptr;
    if (!type) type = PyType_FromSpec(&kSpec);
    return type;
}

}  // namespace tarvelline::py
