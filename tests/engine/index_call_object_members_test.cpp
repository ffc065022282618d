// Call edges to the functions of JavaScript objects and from Rust code that
// generates code: a property of an object literal and a member assigned to
// `this` are members, reached by calls on their object, on `this` and on an
// imported binding that names the object; a Rust code template (`quote!`)
// holds calls of the generated code, not of the function that writes it.
#include <gtest/gtest.h>

#include "call_edges_support.hpp"

using namespace tarvelline::index;
using namespace tarvelline::test_support;

namespace {

void write_repository(const TempDir& repo) {
    // An object literal of functions that call each other on `this`; a call
    // on the object's name from another file.
    repo.write("js/chrome.js", "var Chrome = {\n  selectPanel: function (e) {\n    this.render(e);\n  },\n"
                               "  render: (e) => e,\n  'quoted': function () {\n    this.selectPanel(1);\n  }\n};\n");
    repo.write("js/editor.js", "Firebug.Editor = {\n  update: function () {\n    this.stop();\n  },\n"
                               "  stop() {}\n};\nfunction save() {\n  Firebug.Editor.update();\n}\n");
    // A constructor function that assigns its methods to `this`.
    repo.write("js/panel.js", "function Panel(el) {\n  this.getOverflowParent = function (el) {\n    return el;\n  };\n"
                              "  this.show = function () {\n    this.getOverflowParent(el);\n  };\n}\n");
    // Objects passed to a call, and objects exported and imported by name.
    repo.write("js/core.js", "jQuery.extend({\n  each: function (obj, cb) {\n    return obj;\n  }\n});\n"
                             "function walk(list) {\n  jQuery.each(list);\n}\n");
    repo.write("ts/nodeOps.ts", "export const nodeOps = {\n  createElement: (tag: string): Element => make(tag),\n"
                                "  remove: function (child: Node) {}\n} as const;\nfunction make(tag: string) {}\n");
    repo.write("ts/render.ts", "import { nodeOps } from './nodeOps';\nexport function mount() {\n"
                               "  nodeOps.createElement('div');\n  nodeOps.remove(x);\n}\n");
    // A property descriptor's accessor, which no call names.
    repo.write("js/app.js", "function App() {\n  Object.defineProperty(this, 'router', {\n"
                            "    get: function getrouter() {}\n  });\n}\nfunction handle() {\n  this.get('env');\n}\n");
    // Free functions of the same names, which a call on an object never meant.
    repo.write("js/free.js", "function render() {}\nfunction stop() {}\nfunction getOverflowParent() {}\n"
                             "function createElement() {}\nfunction each() {}\nfunction update() {}\n"
                             "function bare() {\n  render();\n}\n");
    // Forms that linked before: an ES class, method shorthand, a member assignment.
    repo.write("js/shapes.js", "class Shape {\n  area() {\n    return this.size();\n  }\n  size() {}\n}\n"
                               "var helpers = {\n  h() {}\n};\n_.each = function () {};\n"
                               "function use(s) {\n  helpers.h();\n  _.each(s);\n}\n");
    // Rust: code templates beside macros whose arguments are calls.
    repo.write("rs/src/lib.rs",
               "fn num_args() {}\nstruct W;\nimpl W {\n    fn flush_buf(&self) {}\n}\nfn parse() {}\nfn helper() {}\nfn span_of() {}\n"
               "fn gen_augment() {\n    let t = quote! { num_args(1) };\n"
               "    let u = quote::quote_spanned! { span_of(f) => w.flush_buf() };\n"
               "    let v: Expr = syn::parse_quote!(parse(x));\n    helper();\n}\n"
               "fn poll(cx: Cx) {\n    ready!(self.as_mut().flush_buf(cx));\n    assert_eq!(parse(x), 1);\n}\n");
}

TEST(IndexCallObjectMembers, CallsReachTheFunctionsOfObjects) {
    TempDir repo;
    write_repository(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase cases[] = {
        {"this inside an object literal", "js/chrome.js", "selectPanel", {"js/chrome.js:render"}},
        {"this inside a literal, a quoted key", "js/chrome.js", "quoted", {"js/chrome.js:selectPanel"}},
        {"a property's literal on a member, method shorthand", "js/editor.js", "update", {"js/editor.js:stop"}},
        {"a call through the member the literal is assigned to", "js/editor.js", "save",
         {"js/editor.js:update"}},
        {"this inside the constructor that assigns it", "js/panel.js", "show", {"js/panel.js:getOverflowParent"}},
        {"a literal passed to a call", "js/core.js", "walk", {"js/core.js:each"}},
        {"an imported binding that names the object", "ts/render.ts", "mount",
         {"ts/nodeOps.ts:createElement", "ts/nodeOps.ts:remove"}},
        {"a property's own calls", "ts/nodeOps.ts", "createElement", {"ts/nodeOps.ts:make"}},
        {"a call on this never reaches a property descriptor's accessor", "js/app.js", "handle", {}},
        {"a bare call keeps reaching a function of its name", "js/free.js", "bare", {"js/free.js:render"}},
        {"an ES class method on this", "js/shapes.js", "area", {"js/shapes.js:size"}},
        {"method shorthand and a member assignment", "js/shapes.js", "use", {"js/shapes.js:h", "js/shapes.js:each"}},
        {"code templates hold no calls of their writer; a span does", "rs/src/lib.rs", "gen_augment",
         {"rs/src/lib.rs:helper", "rs/src/lib.rs:span_of"}},
        {"other macros' arguments are calls", "rs/src/lib.rs", "poll",
         {"rs/src/lib.rs:flush_buf", "rs/src/lib.rs:parse"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
}

// Several objects with functions of one name: a call on a receiver that
// names one of them (its variable, the last name of a path, or `this` in a
// function of it) reaches that object's own, not the first of the name.
void write_same_named_members(const TempDir& repo) {
    repo.write("lib/effects.js", "function Animation(elem) {\n  var animation = {\n    stop: function (end) {}\n  };\n"
                                 "  return animation;\n}\njQuery.fx.tick = function () {\n  jQuery.fx.stop();\n};\n"
                                 "jQuery.fx.stop = function () {};\n");
    repo.write("lib/chrome.js", "var Panel = {\n  close: function () {},\n  hide: function () {},\n"
                                "  open: function () {}\n};\nvar Chrome = {\n  open: function () {\n    this.close();\n"
                                "  },\n  close: function () {},\n  wire() {\n    this.open();\n  },\n"
                                "  later: function (list) {\n    list.each(function () {\n      this.close();\n"
                                "    });\n  }\n};\nfunction Widget() {\n  this.show = function () {\n"
                                "    this.hide();\n  };\n  this.hide = function () {};\n}\n");
    repo.write("lib/use.js", "function useChrome() {\n  Chrome.close();\n  Firebug.Chrome.open();\n}\n");
    // A file with its own function of the name keeps it for an object defined elsewhere.
    repo.write("lib/native.js", "jQuery.extend(jQuery.find, {\n  matchesSelector: function (elem, expr) {}\n});\n"
                                "function closest(elem) {\n  jQuery.find.matchesSelector(elem, 'a');\n}\n");
    repo.write("lib/selector.js", "var find = {};\nfind.matchesSelector = function (elem, expr) {};\n");
    // A prototype's functions, beside another object's of the same name before them.
    repo.write("lib/tween.js", "var Other = {\n  init: function () {}\n};\nfunction Tween() {\n"
                               "  return Tween.prototype.init();\n}\nTween.prototype = {\n  init: function () {},\n"
                               "  run: function () {\n    this.init();\n  }\n};\n");
    // An object a file defines, which a file that imports it adds to (and
    // another object's function of the name in a file that comes first).
    repo.write("lib/a_first.js", "var First = {\n  init: function () {}\n};\n");
    repo.write("lib/core.js", "var jQuery = function (s) {\n  return jQuery.fn.init(s);\n};\n"
                              "export { jQuery };\n");
    repo.write("lib/init.js", "import { jQuery } from './core.js';\njQuery.fn.init = function (s) {};\n");
}

TEST(IndexCallObjectMembers, ReceiverNamesTheObjectAmongSameNamedMembers) {
    TempDir repo;
    write_same_named_members(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase cases[] = {
        {"a path's last name names the object", "lib/effects.js", "tick", {"lib/effects.js:stop@10"}},
        {"this in a property's function", "lib/chrome.js", "open", {"lib/chrome.js:close@10"}},
        {"this in method shorthand", "lib/chrome.js", "wire", {"lib/chrome.js:open@7"}},
        {"this in a function assigned to this", "lib/chrome.js", "show", {"lib/chrome.js:hide@24"}},
        {"the object's variable and a path, from another file", "lib/use.js", "useChrome",
         {"lib/chrome.js:close@10", "lib/chrome.js:open@7"}},
        {"this in a callback names no object: the first of the name", "lib/chrome.js", "later",
         {"lib/chrome.js:close@2"}},
        {"the caller's file has its own of the name", "lib/native.js", "closest", {"lib/native.js:matchesSelector@2"}},
        {"a prototype's function on its path", "lib/tween.js", "Tween", {"lib/tween.js:init@8"}},
        {"this in a prototype's function", "lib/tween.js", "run", {"lib/tween.js:init@8"}},
        {"a file that imports the object's file adds to it", "lib/core.js", "jQuery", {"lib/init.js:init@2"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller, Owners::Line), c.expected);
    }
}

// Objects a call on a receiver of their name cannot reach: an object literal
// that a variable declared in a function holds is that function's own (a test
// function's stand-in `var res = {...}`), and an object of another file is in
// sight of a file with imports only where they lead to its file (a bundled
// copy's objects are not). Such a call goes to the members of its name
// among the rest, as any receiver call does: the library's own, or the one
// of a file the caller imports.
void write_objects_out_of_sight(const TempDir& repo) {
    repo.write("index.js", "module.exports = require('./lib/express');\n");
    repo.write("lib/express.js", "var res = require('./response');\nvar app = require('./application');\n"
                                 "require('./cookies');\nexports.response = res;\n");
    // An object a wrapper function fills, and a bundled copy of it.
    repo.write("lib/cookies.js", "(function () {\n  Cookies.get = function (name) {};\n})();\n");
    repo.write("external/cookies.js", "(function () {\n  Cookies.get = function (name) {};\n})();\n");
    repo.write("lib/response.js", "var res = Object.create(null);\nmodule.exports = res;\n"
                                  "res.send = function send(body) {\n  return body;\n};\n"
                                  "res.render = function render(view) {\n  this.send(view);\n};\n");
    repo.write("lib/application.js", "var app = exports = module.exports = {};\n"
                                     "app.render = function render(name) {};\n");
    // Stand-ins held by variables inside test functions, one of them in a helper other tests import.
    repo.write("test/res.send.js",
               "var express = require('../');\ndescribe('res', function () {\n  it('sends', function () {\n"
               "    var res = {\n      send: function (body) {},\n      render: function (view) {\n"
               "        this.send(view);\n      }\n    };\n  });\n});\n"
               "function sendTwice() {\n  var res = { send: function (body) {} };\n  res.send(1);\n}\n"
               "function checkSend(req, res) {\n  res.send('x');\n}\n");
    repo.write("test/support/fake.js", "function makeRes() {\n  var res = {\n    send: function (body) {}\n  };\n"
                                       "  return res;\n}\nmodule.exports = makeRes;\n");
    repo.write("test/app.js", "var express = require('../');\nvar makeRes = require('./support/fake');\n"
                              "function handler(req, res) {\n  res.send('ok');\n}\n");
    repo.write("examples/app.js", "var express = require('../');\nfunction home(req, res) {\n"
                                  "  res.send('hello');\n}\nfunction page(req, res) {\n  res.render('page');\n"
                                  "  Cookies.get('sid');\n}\n");
    // A bundled copy whose fallback object lives inside its wrapper function.
    repo.write("external/sizzle.js", "(function (window) {\n  var push = [].push;\n  try {\n    push.apply(a, b);\n"
                                     "  } catch (e) {\n    push = {\n      apply: function (target, els) {}\n"
                                     "    };\n  }\n  function Sizzle(sel, results, seed) {\n"
                                     "    push.apply(results, seed);\n  }\n  window.Sizzle = Sizzle;\n})(window);\n");
    repo.write("src/callbacks.js", "export const Callbacks = {\n  apply: function (list, args) {}\n};\n");
    repo.write("src/core.js", "import { Callbacks } from './callbacks.js';\nimport { push } from './var/push.js';\n"
                              "export function merge(first, second) {\n  push.apply(first, second);\n}\n");
    repo.write("src/var/push.js", "export var push = [].push;\n");
    // A function's own object handed on under its name, the only object of that name.
    repo.write("src/ajax.js", "export function ajax(url) {\n  var jqXHR = {\n"
                              "    getResponseHeader: function (key) {}\n  };\n  handle(jqXHR);\n}\n"
                              "function handle(jqXHR) {\n  jqXHR.getResponseHeader('a');\n}\n");
    repo.write("src/xhr.js", "export var xhr = {\n  getResponseHeader: function (key) {}\n};\n");
}

TEST(IndexCallObjectMembers, ReceiverReachesOnlyObjectsInSight) {
    TempDir repo;
    write_objects_out_of_sight(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase cases[] = {
        {"a test function's object, from another file", "examples/app.js", "home", {"lib/response.js:send@3"}},
        {"objects the caller's imports lead to, one in a wrapper function", "examples/app.js", "page",
         {"lib/cookies.js:get@2", "lib/response.js:render@6"}},
        {"a test function's object, from a file importing its helper", "test/app.js", "handler",
         {"lib/response.js:send@3"}},
        {"another test function's object, in the caller's own file", "test/res.send.js", "checkSend",
         {"lib/response.js:send@3"}},
        {"the function that holds the object reaches it", "test/res.send.js", "sendTwice",
         {"test/res.send.js:send@13"}},
        {"this in the object's own function", "test/res.send.js", "render", {"test/res.send.js:send@5"}},
        {"the library's own object on this", "lib/response.js", "render", {"lib/response.js:send@3"}},
        {"a bundled copy's object, from a module not importing it", "src/core.js", "merge",
         {"src/callbacks.js:apply@2"}},
        {"the bundled copy's own calls", "external/sizzle.js", "Sizzle", {"external/sizzle.js:apply@7"}},
        {"a function's own object handed on under its name", "src/ajax.js", "handle",
         {"src/ajax.js:getResponseHeader@3"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller, Owners::Line), c.expected);
    }
}

// A constructor's prototype beside a static function of the same name on
// the constructor itself: a call on the constructor reaches the static one,
// a call on an instance or on `this` the prototype's.
void write_prototype_and_statics(const TempDir& repo) {
    repo.write("lib/core.js", "var jQuery = function (s) {\n  return new jQuery.fn.init(s);\n};\n"
                              "jQuery.fn = jQuery.prototype = {\n  each: function (callback) {\n"
                              "    return jQuery.each(this, callback);\n  },\n  pushStack: function (e) {}\n};\n"
                              "jQuery.extend({\n  each: function (obj, callback) {}\n});\n"
                              "function walk(list) {\n  jQuery.each(list);\n}\n"
                              "function wrap(list) {\n  jQuery(list).each(f);\n}\nexport { jQuery };\n"
                              "jQuery.param = function (a) {};\n");
    repo.write("lib/ajax.js", "import { jQuery } from './core.js';\nfunction send(list) {\n"
                              "  jQuery.each(list);\n  jQuery.pushStack(list);\n}\n");
    // A script: a constructor with prototype functions, called on instances,
    // on `this` inside them and through the prototype's path.
    repo.write("lib/tween.js", "function Tween(elem) {\n  this.elem = elem;\n  this.stop();\n}\n"
                               "Tween.prototype.run = function () {\n  this.stop();\n};\n"
                               "Tween.prototype.stop = function () {};\nTween.run = function () {};\n"
                               "function animate(elem) {\n  Tween.run();\n  new Tween(elem).stop();\n"
                               "  var t = new Tween(elem);\n  t.run();\n}\n"
                               "function later() {\n  Tween.prototype.stop.call(this);\n  Tween.stop();\n}\n");
    // A file that neither defines nor imports the constructor.
    repo.write("lib/other.js", "function elsewhere() {\n  Tween.stop();\n}\n");
    // A local variable hides a function of its name that nothing is assigned to.
    repo.write("lib/min.js", "function t() {}\nfunction Ev() {}\nEv.prototype.preventDefault = function () {};\n"
                             "function d(e) {\n  var t = e;\n  t.preventDefault();\n}\n");
}

TEST(IndexCallObjectMembers, CallOnConstructorSkipsItsPrototype) {
    TempDir repo;
    write_prototype_and_statics(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase cases[] = {
        {"a call on the constructor reaches the static function", "lib/core.js", "walk", {"lib/core.js:each@11"}},
        {"a call on an instance reaches the prototype's", "lib/core.js", "wrap",
         {"lib/core.js:each@5", "lib/core.js:jQuery@1"}},
        {"a prototype's function calls the static one on the constructor", "lib/core.js", "each",
         {"lib/core.js:each@11"}},
        {"a named import of the constructor; none but the prototype's: nothing", "lib/ajax.js", "send",
         {"lib/core.js:each@11"}},
        {"this in the constructor reaches its prototype", "lib/tween.js", "Tween", {"lib/tween.js:stop@8"}},
        {"this in a prototype's function", "lib/tween.js", "run", {"lib/tween.js:stop@8"}},
        {"instances reach the prototype, the constructor its own", "lib/tween.js", "animate",
         {"lib/tween.js:run@5", "lib/tween.js:run@9", "lib/tween.js:stop@8"}},
        {"the prototype's path; the constructor has no such static", "lib/tween.js", "later", {}},
        {"a constructor the file does not see keeps the first of the name", "lib/other.js", "elsewhere",
         {"lib/tween.js:stop@8"}},
        {"a name nothing is assigned to may be a local variable", "lib/min.js", "d",
         {"lib/min.js:preventDefault@3"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller, Owners::Line), c.expected);
    }
}

// Arrow functions keep the `this` of the function around them, however deep
// they nest and whether or not they are definitions of their own.
TEST(IndexCallObjectMembers, ThisInArrowFunctionsIsThatOfTheFunctionAroundThem) {
    TempDir repo;
    repo.write("lib/arrows.js", "var Panel = {\n  close: function () {},\n  open: function () {}\n};\n"
                                "var Dialog = {\n  close: function () {},\n  open: function () {\n"
                                "    var later = () => {\n      [1].forEach(() => this.close());\n    };\n"
                                "    later();\n  },\n  wait: function (list) {\n    list.each(function () {\n"
                                "      var inner = () => this.open();\n      inner();\n    });\n  },\n"
                                "  nested: function () {\n    function Maker() {\n      this.open = function () {};\n"
                                "      var kick = () => this.open();\n    }\n  }\n};\n"
                                "class Box {\n  open() {\n    const go = () => ((() => this.close()))();\n  }\n}\n");
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase cases[] = {
        {"arrows in a property's function", "lib/arrows.js", "later", {"lib/arrows.js:close@6"}},
        {"the functions named open take their arrows' calls", "lib/arrows.js", "open",
         {"lib/arrows.js:close@2", "lib/arrows.js:close@6", "lib/arrows.js:later@8"}},
        {"an arrow in a callback names no object: the first of the name", "lib/arrows.js", "inner",
         {"lib/arrows.js:open@3"}},
        {"an arrow in a constructor inside a property's function", "lib/arrows.js", "kick",
         {"lib/arrows.js:open@21"}},
        {"arrows in a class method name no object", "lib/arrows.js", "go", {"lib/arrows.js:close@2"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller, Owners::Line), c.expected);
    }
}

// Objects built of properties that name functions (`{ warn }`, `{ warn: warn }`):
// a call of a key on such an object reaches what the name stands for in the
// object's file, its own function or one it imports; never a function of the
// key's name elsewhere, and nothing for a name from outside the repository.
void write_named_properties(const TempDir& repo) {
    repo.write("ts/warning.ts", "export function warnDeprecation(key: string) {}\n");
    repo.write("ts/flags.ts", "export function isCompatEnabled(key: string) {\n  return true;\n}\n");
    repo.write("ts/compat.ts",
               "import { warnDeprecation } from './warning';\nimport { isCompatEnabled as enabled } from './flags';\n"
               "import { format } from 'external-format';\nexport function checkCompatEnabled(key: string) {}\n"
               "function softAssert() {}\nexport const compatUtils = {\n  warnDeprecation,\n"
               "  isCompatEnabled: enabled,\n  checkCompatEnabled: checkCompatEnabled,\n  softAssert,\n  format\n};\n"
               "function selfCheck() {\n  compatUtils.softAssert();\n}\n");
    repo.write("ts/use.ts", "import { compatUtils } from './compat';\nimport { compatUtils as cu } from './compat';\n"
                            "export function render() {\n  compatUtils.warnDeprecation('a');\n"
                            "  compatUtils.isCompatEnabled('b');\n  cu.checkCompatEnabled('c');\n"
                            "  compatUtils.softAssert();\n}\nexport function outside() {\n  compatUtils.format();\n}\n"
                            "export function other(utils: Fmt) {\n  utils.format();\n  utils.softAssert();\n}\n");
    // Functions and members of the same names, which those calls never meant.
    repo.write("ts/decoys.ts", "export function warnDeprecation() {}\nexport function isCompatEnabled() {}\n"
                               "export function format() {}\nexport const Fmt = {\n  format: function () {},\n"
                               "  softAssert() {}\n};\n");
    // An object assigned to a member path.
    repo.write("js/vue.js", "function defineReactive() {}\nfunction mergeOptions() {}\n"
                            "Vue.util = { defineReactive, extend: mergeOptions };\n"
                            "function boot() {\n  Vue.util.defineReactive();\n  Vue.util.extend({});\n}\n");
    repo.write("js/other.js", "var helpers = { extend: function () {}, defineReactive: function () {} };\n");
}

TEST(IndexCallObjectMembers, NamedPropertiesReachWhatTheirNamesStandFor) {
    TempDir repo;
    write_named_properties(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase cases[] = {
        {"shorthand and `x: y` of imported functions, `x: x` and shorthand of the file's own", "ts/use.ts", "render",
         {"ts/compat.ts:checkCompatEnabled", "ts/compat.ts:softAssert", "ts/flags.ts:isCompatEnabled",
          "ts/warning.ts:warnDeprecation"}},
        {"the object in its own file", "ts/compat.ts", "selfCheck", {"ts/compat.ts:softAssert"}},
        {"a name imported from outside the repository", "ts/use.ts", "outside", {}},
        {"a receiver that is not that object", "ts/use.ts", "other", {"ts/decoys.ts:format", "ts/decoys.ts:softAssert"}},
        {"an object on a member path", "js/vue.js", "boot", {"js/vue.js:defineReactive", "js/vue.js:mergeOptions"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
}

}  // namespace
