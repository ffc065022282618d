"""A git call ends with its caller: Ctrl-C, or any signal whose handler raises,
stops the git it waits on and raises in the caller, and a caller that is killed
leaves no git behind, nor anything git started. Each caller runs in a Python of
its own, in a session of its own, against a git kept waiting by a FIFO planted
as a subfolder's .gitignore (of the repository, or of a submodule that git
looks into with a git of its own)."""
import os
import signal
import subprocess
import sys
import time

import pytest

from git_environment import GIT_ENVIRONMENT


@pytest.fixture(autouse=True)
def fixed_git_environment(monkeypatch):
    for name, value in GIT_ENVIRONMENT.items():
        monkeypatch.setenv(name, value)
    for name in ["GIT_DIR", "GIT_INDEX_FILE", "GIT_WORK_TREE"]:
        monkeypatch.delenv(name, raising=False)


def git(repo, *args):
    subprocess.run(["git", *args], cwd=repo, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def new_repo(path):
    path.mkdir()
    git(path, "init", "-q", "-b", "main")
    (path / "sub").mkdir()
    (path / "sub" / "a.txt").write_text("one\n")
    git(path, "add", "-A")
    git(path, "commit", "-q", "-m", "first")
    return path


def waiting_repo(tmp_path, where):
    """A repository whose status waits on a FIFO: below the root, or below a
    submodule's work tree, where the git that the top git starts waits."""
    repo = new_repo(tmp_path / "repo")
    if where == "submodule":
        new_repo(tmp_path / "inner")
        git(repo, "-c", "protocol.file.allow=always", "submodule", "add", "-q", str(tmp_path / "inner"), "inner")
        git(repo, "commit", "-q", "-m", "inner")
        fifo = repo / "inner" / "sub" / ".gitignore"
    else:
        fifo = repo / "sub" / ".gitignore"
    os.mkfifo(fifo)
    return repo, fifo


def live_processes_in(root):
    """The processes, zombies aside, whose working directory lies in `root`: the
    git runs of a call (each runs in the repository)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            cwd = os.readlink(f"/proc/{pid}/cwd")
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        if (cwd == str(root) or cwd.startswith(f"{root}/")) and stat[stat.rfind(")") + 2] != "Z":
            found.append(int(pid))
    return found


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(0.02)
    return True


def git_waits(repo, count):
    """Whether `count` git processes, at least, come to wait in `repo` (the same
    ones still there a moment later: not a short run that is just passing)."""
    end = time.monotonic() + 30
    while time.monotonic() < end:
        seen = set(live_processes_in(repo))
        if len(seen) >= count:
            time.sleep(0.3)
            if seen <= set(live_processes_in(repo)):
                return True
        time.sleep(0.05)
    return False


def start_caller(code, repo, tmp_path, launcher=()):
    """A Python of its own, in a session of its own, that runs `code` (with `repo`
    and `tarvelline` at hand), started through `launcher` (a command that runs the
    command line it is given) when there is one."""
    prelude = f"import signal, sys, os, time\nsys.path[:0] = {sys.path!r}\nimport tarvelline\nrepo = {str(repo)!r}\n"
    return subprocess.Popen([*launcher, sys.executable, "-c", prelude + code], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True, cwd=tmp_path, text=True)


def end_everything(caller, repo):
    if caller.poll() is None:
        os.killpg(caller.pid, signal.SIGKILL)
    caller.wait()
    for pid in live_processes_in(repo):
        os.kill(pid, signal.SIGKILL)


def kill_and_expect_no_git_left(caller, repo, whole_group=False):
    """Kills the caller (its whole group, when asked) and expects none of its git
    runs to be left 2 seconds later."""
    (os.killpg if whole_group else os.kill)(caller.pid, signal.SIGKILL)
    caller.wait()
    assert wait_for(lambda: not live_processes_in(repo), 2), live_processes_in(repo)


CALLS = {
    "status": "tarvelline.GitRepo(repo).status()",
    "get_diff_context": "tarvelline.get_diff_context(repo, '', '')",
}

# (call, where the FIFO is, the signal, its handler in the caller, what the call raises)
INTERRUPTS = [
    ("status", "root", signal.SIGINT, "", "KeyboardInterrupt"),
    ("status", "submodule", signal.SIGINT, "", "KeyboardInterrupt"),
    ("get_diff_context", "root", signal.SIGINT, "", "KeyboardInterrupt"),
    ("get_diff_context", "submodule", signal.SIGINT, "", "KeyboardInterrupt"),
    ("status", "root", signal.SIGTERM, "def stop(*_):\n    raise SystemExit('terminated')\n"
     "signal.signal(signal.SIGTERM, stop)\n", "SystemExit: terminated"),
    ("get_diff_context", "root", signal.SIGUSR1, "def stop(*_):\n    raise RuntimeError('user')\n"
     "signal.signal(signal.SIGUSR1, stop)\n", "RuntimeError: user"),
]


@pytest.mark.parametrize("call,where,signum,handler,raised", INTERRUPTS,
                         ids=[f"{c[0]}-{c[1]}-{c[2].name}" for c in INTERRUPTS])
def test_a_signal_whose_handler_raises_ends_the_git_call_at_once(tmp_path, call, where, signum, handler, raised):
    repo, _ = waiting_repo(tmp_path, where)
    caller = start_caller(handler + "print('ready', flush=True)\ntry:\n    " + CALLS[call] + "\n    print('returned')\n"
                          "except BaseException as e:\n    print(f'{type(e).__name__}: {e}'.rstrip(': '), flush=True)\n",
                          repo, tmp_path)
    try:
        assert caller.stdout.readline() == "ready\n"
        # The git that waits, and for a submodule the git it started there too.
        assert git_waits(repo, 2 if where == "submodule" else 1)
        sent = time.monotonic()
        os.kill(caller.pid, signum)
        answer = caller.stdout.readline().strip()
        took = time.monotonic() - sent
        assert answer == raised
        assert took < 1, took
        assert wait_for(lambda: not live_processes_in(repo), 0.5), live_processes_in(repo)
    finally:
        end_everything(caller, repo)


def test_a_handler_that_does_not_raise_lets_the_call_go_on(tmp_path):
    repo, fifo = waiting_repo(tmp_path, "root")
    (repo / "sub" / "a.txt").write_text("two\n")
    caller = start_caller("seen = []\nsignal.signal(signal.SIGUSR1, lambda *_: seen.append(1))\n"
                          "print('ready', flush=True)\nentries = tarvelline.GitRepo(repo).status()\n"
                          "print(len(seen), sorted(e['path'] for e in entries), flush=True)\n", repo, tmp_path)
    try:
        assert caller.stdout.readline() == "ready\n"
        assert git_waits(repo, 1)
        os.kill(caller.pid, signal.SIGUSR1)
        time.sleep(0.5)
        assert caller.poll() is None
        # A writer that closes at once: git reads an empty .gitignore and goes on.
        os.close(os.open(fifo, os.O_WRONLY))
        assert caller.stdout.readline() == "1 ['sub/a.txt']\n"
    finally:
        end_everything(caller, repo)


# (where the FIFO is, what is killed)
KILLS = [("root", "group"), ("submodule", "group"), ("submodule", "process")]


@pytest.mark.parametrize("where,killed", KILLS, ids=[f"{k[0]}-{k[1]}" for k in KILLS])
def test_a_killed_caller_leaves_no_git_behind(tmp_path, where, killed):
    repo, _ = waiting_repo(tmp_path, where)
    caller = start_caller("print('ready', flush=True)\ntarvelline.GitRepo(repo).status()\n", repo, tmp_path)
    try:
        assert caller.stdout.readline() == "ready\n"
        assert git_waits(repo, 2 if where == "submodule" else 1)
        kill_and_expect_no_git_left(caller, repo, whole_group=killed == "group")
    finally:
        end_everything(caller, repo)


def test_a_program_that_ends_while_daemon_threads_wait_on_git_exits_and_leaves_no_git(tmp_path):
    # A standard output slow to flush keeps the program ending (the interpreter flushes
    # it once finalisation has begun) while its threads, waiting on git, ask for the
    # interpreter lock back every 50 ms: the interpreter ends them there, and their git
    # runs end with them.
    repo, _ = waiting_repo(tmp_path, "root")
    go = tmp_path / "go"
    caller = start_caller(f"""
import threading
class SlowToFlush:
    def write(self, text):
        return len(text)
    def flush(self, sleep=time.sleep):
        sleep(0.5)
for _ in range(3):
    threading.Thread(target=lambda: tarvelline.GitRepo(repo).status(), daemon=True).start()
while not os.path.exists({str(go)!r}):
    time.sleep(0.01)
sys.stdout = SlowToFlush()
""", repo, tmp_path)
    try:
        assert git_waits(repo, 3)
        go.touch()
        output = caller.communicate(timeout=30)[0]
        assert caller.returncode == 0, (caller.returncode, output)
        assert wait_for(lambda: not live_processes_in(repo), 2), live_processes_in(repo)
    finally:
        end_everything(caller, repo)


def test_a_forked_child_does_not_keep_its_parents_git_alive(tmp_path):
    # The parent's first call starts what ends its git runs when it dies; a child
    # forked afterwards, still alive, must not hold that back.
    repo, _ = waiting_repo(tmp_path, "root")
    caller = start_caller("tarvelline.GitRepo(repo).current_commit()\nchild = os.fork()\n"
                          "if child == 0:\n    time.sleep(60)\n    os._exit(0)\n"
                          "print(child, flush=True)\ntarvelline.GitRepo(repo).status()\n", repo, tmp_path)
    forked = None
    try:
        forked = int(caller.stdout.readline())
        assert git_waits(repo, 1)
        kill_and_expect_no_git_left(caller, repo)
    finally:
        end_everything(caller, repo)
        if forked:
            try:
                os.kill(forked, signal.SIGKILL)
            except ProcessLookupError:
                pass


# The watcher that ends a killed caller's git stays armed whatever the caller
# does to its descriptors after its first git call: (what it does, how it is
# started). Started with its standard descriptors closed, the first pipe the
# library makes lands on them, where standard error is written.
WITHOUT_STANDARD_DESCRIPTORS = ("sh", "-c", 'exec "$@" <&- >&- 2>&-', "sh")
DESCRIPTOR_CHANGES = {
    "standard-descriptors-written": ("""
for fd in range(3):
    try:
        os.write(fd, b"a message\\n")
    except OSError:
        pass
""", WITHOUT_STANDARD_DESCRIPTORS),
    "watcher-pipe-written": ("""
assert len(pipes()) == 1, pipes()
os.write(pipes()[0], b"a line\\n")
""", ()),
    "descriptors-closed": ("""
os.closerange(3, 65536)
""", ()),
    "descriptors-closed-and-reopened": ("""
was = pipes()
os.closerange(3, 65536)
opened = [os.open("/dev/null", os.O_RDONLY) for _ in range(max(was))]
assert set(was) <= set(opened), (was, opened)
tarvelline.GitRepo(repo).current_commit()
null = os.stat("/dev/null")
assert all(os.path.samestat(os.fstat(fd), null) for fd in opened)
""", ()),
    "watcher-killed": ("""
def watchers():
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if f"\\0TARVELLINE_GIT_OWNER={os.getpid()}.".encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found
assert len(watchers()) == 1, watchers()
os.kill(watchers()[0], signal.SIGKILL)
while watchers():
    time.sleep(0.01)
""", ()),
}

CALLER_AROUND_A_CHANGE = """
import textwrap, traceback
def pipes():
    found = []
    for fd in os.listdir("/proc/self/fd"):
        try:
            if int(fd) > 2 and os.readlink(f"/proc/self/fd/{{fd}}").startswith("pipe:"):
                found.append(int(fd))
        except OSError:
            pass
    return found
try:
    tarvelline.GitRepo(repo).current_commit()
    exec(textwrap.dedent({change!r}))
    tarvelline.GitRepo(repo).status()
except BaseException:
    with open({failed!r}, "w") as f:
        f.write(traceback.format_exc())
"""


@pytest.mark.parametrize("change", DESCRIPTOR_CHANGES)
def test_a_killed_caller_leaves_no_git_behind_whatever_it_did_to_its_descriptors(tmp_path, change):
    repo, _ = waiting_repo(tmp_path, "root")
    failed = tmp_path / "failed"
    code, launcher = DESCRIPTOR_CHANGES[change]
    caller = start_caller(CALLER_AROUND_A_CHANGE.format(change=code, failed=str(failed)), repo, tmp_path, launcher)
    try:
        assert git_waits(repo, 1), failed.read_text() if failed.exists() else caller.communicate(timeout=5)[0]
        kill_and_expect_no_git_left(caller, repo)
    finally:
        end_everything(caller, repo)


# A first git call made while no descriptor can be had for the watcher's pipe
# (its ends sit at 10 or above) runs without one; the next call, with
# descriptors free again, starts it: (the shortage, its end).
DESCRIPTOR_SHORTAGES = {
    "limit-of-eleven": ("resource.setrlimit(resource.RLIMIT_NOFILE, (11, hard))",
                        "resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))"),
    "all-descriptors-taken": ("""
resource.setrlimit(resource.RLIMIT_NOFILE, (min(soft, 256), hard))
held = []
while True:
    try:
        held.append(os.open("/dev/null", os.O_RDONLY))
    except OSError:
        break
""", "os.closerange(held[0], held[-1] + 1)\nresource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))"),
}


@pytest.mark.parametrize("shortage", DESCRIPTOR_SHORTAGES)
def test_a_descriptor_shortage_at_the_first_git_call_does_not_disarm_the_watcher(tmp_path, shortage):
    repo, _ = waiting_repo(tmp_path, "root")
    take, give_back = DESCRIPTOR_SHORTAGES[shortage]
    caller = start_caller(f"""
import resource
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
{take}
try:
    tarvelline.GitRepo(repo).current_commit()
except tarvelline.TarvellineError:
    pass
{give_back}
print("ready", flush=True)
tarvelline.GitRepo(repo).status()
""", repo, tmp_path)
    try:
        assert caller.stdout.readline() == "ready\n", caller.communicate(timeout=5)[0]
        assert git_waits(repo, 1)
        kill_and_expect_no_git_left(caller, repo)
    finally:
        end_everything(caller, repo)


@pytest.fixture
def hanging_shell(tmp_path):
    """A launcher under which /bin/sh never exits (a private mount namespace with
    a script bound over it), and the file where that shell notes its pid; the
    shell is ended afterwards if it is still there."""
    started = tmp_path / "shell-started"
    fake = tmp_path / "hanging-sh"
    fake.write_text(f"#!/bin/bash\necho $$ > {started}\nexec sleep 600\n")
    fake.chmod(0o755)
    launcher = ("unshare", "-m", "sh", "-c", f'mount --bind {fake} /bin/sh && exec "$@"', "sh")
    try:
        seen = subprocess.run([*launcher, "cat", "/bin/sh"], capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        pytest.skip("no private mount namespace can be made here")
    if seen.returncode != 0 or seen.stdout != fake.read_text() or not os.path.exists("/bin/bash"):
        pytest.skip("no private mount namespace can be made here")
    yield launcher, started
    try:
        os.kill(int(started.read_text()), signal.SIGKILL)
    except (OSError, ValueError):
        pass


def test_a_shell_that_never_exits_holds_the_first_git_call_for_two_seconds_only(tmp_path, hanging_shell):
    launcher, started = hanging_shell
    repo = new_repo(tmp_path / "repo")
    caller = start_caller(f"""
def timed():
    began = time.monotonic()
    commit = tarvelline.GitRepo(repo).current_commit()
    return len(commit), time.monotonic() - began
(first, took_first), (second, took_second) = timed(), timed()
shell = int(open({str(started)!r}).read())
print(first, second, os.path.exists(f"/proc/{{shell}}"), f"{{took_first:.3f}} {{took_second:.3f}}", flush=True)
""", repo, tmp_path, launcher)
    try:
        answer = caller.communicate(timeout=30)[0].split()
        # The call goes on without a watcher; the shell is ended; a later call
        # does not wait again.
        assert answer[:3] == ["40", "40", "False"], answer
        took_first, took_second = float(answer[3]), float(answer[4])
        assert 2 <= took_first < 3.5, took_first
        assert took_second < 1, took_second
    finally:
        end_everything(caller, repo)


def test_ctrl_c_ends_the_wait_for_a_shell_that_never_exits(tmp_path, hanging_shell):
    launcher, started = hanging_shell
    repo = new_repo(tmp_path / "repo")
    caller = start_caller("""
print("ready", flush=True)
try:
    tarvelline.GitRepo(repo).current_commit()
    print("returned", flush=True)
except BaseException as e:
    print(type(e).__name__, flush=True)
""", repo, tmp_path, launcher)
    try:
        assert caller.stdout.readline() == "ready\n"
        assert wait_for(lambda: started.exists() and started.read_text().endswith("\n"), 10)
        shell = int(started.read_text())
        sent = time.monotonic()
        os.kill(caller.pid, signal.SIGINT)
        answer = caller.communicate(timeout=5)[0].strip()
        took = time.monotonic() - sent
        assert answer == "KeyboardInterrupt"
        assert took < 1, took
        assert not os.path.exists(f"/proc/{shell}")
    finally:
        end_everything(caller, repo)


def test_a_child_forked_while_a_thread_waits_for_the_shell_makes_its_own_git_call(tmp_path, hanging_shell):
    # The waiting thread asks for the interpreter's lock, which the forking
    # thread holds: the fork must not wait for it, and the child must not wait
    # for the parent's start.
    launcher, started = hanging_shell
    repo = new_repo(tmp_path / "repo")
    caller = start_caller(f"""
import threading
first = threading.Thread(target=lambda: tarvelline.GitRepo(repo).current_commit())
first.start()
while not os.path.exists({str(started)!r}):
    time.sleep(0.01)
child = os.fork()
if child == 0:
    signal.alarm(20)
    os._exit(0 if len(tarvelline.GitRepo(repo).current_commit()) == 40 else 1)
first.join()
print(os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]), flush=True)
""", repo, tmp_path, launcher)
    try:
        assert caller.communicate(timeout=30)[0] == "0\n"
    finally:
        end_everything(caller, repo)
