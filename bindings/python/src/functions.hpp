/*
 * Declares the method record of every module function and the accessors of the two class type
 * objects. Each record is defined beside its body through function_def, which pairs a FunctionSpec
 * with a body that receives the matched Arguments inside the call guard. The type objects are
 * created on the first call and then reused.
 */
#pragma once
#include <Python.h>

namespace tarvelline::py {

// The module functions, one record each, defined beside their bodies.
extern const PyMethodDef kPackFunction;
extern const PyMethodDef kScanFunction;
extern const PyMethodDef kCountTokensFunction;
extern const PyMethodDef kScanSecurityFunction;
extern const PyMethodDef kSemanticCompressFunction;
// Defined in git.cpp from is_git_repo_body, with one required parameter named path.
extern const PyMethodDef kIsGitRepoFunction;
extern const PyMethodDef kBuildIndexFunction;
extern const PyMethodDef kIndexStatusFunction;
extern const PyMethodDef kFindSymbolFunction;
extern const PyMethodDef kGetCallersFunction;
extern const PyMethodDef kGetCalleesFunction;
extern const PyMethodDef kGetReferencesFunction;
extern const PyMethodDef kGetCallGraphFunction;
extern const PyMethodDef kFindSymbolFilteredFunction;
extern const PyMethodDef kGetCallersFilteredFunction;
extern const PyMethodDef kGetCalleesFilteredFunction;
extern const PyMethodDef kGetReferencesFilteredFunction;
extern const PyMethodDef kChunkFunction;
extern const PyMethodDef kAnalyzeImpactFunction;
extern const PyMethodDef kGetDiffContextFunction;
extern const PyMethodDef kGetChangedSymbolsFilteredFunction;
extern const PyMethodDef kGetTransitiveCallersFunction;
extern const PyMethodDef kGetCallSitesWithContextFunction;
extern const PyMethodDef kEmbedFunction;
extern const PyMethodDef kLoadEmbedManifestFunction;
extern const PyMethodDef kDeleteEmbedManifestFunction;

// The classes' type objects, created on first use and kept for the process.
PyObject* tarvelline_type_object();
PyObject* git_repo_type_object();

}  // namespace tarvelline::py
