# SPDX-License-Identifier: GPL-3.0-or-later
"""Finding and running browser-tables, which prints the three release tables of a page as
headless Chromium reads them, and writing its answer in the corpus's layout."""
import json
import os
import shutil
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENV = "VARNEL_BROWSER_TABLES"


def tool_path():
    """$VARNEL_BROWSER_TABLES, else ../shared/tools/browser-tables beside the repository (or
    beside its main checkout, when this is a linked worktree)."""
    if os.environ.get(ENV):
        return os.environ[ENV]
    roots = [ROOT]
    try:
        common = subprocess.run(["git", "-C", ROOT, "rev-parse", "--path-format=absolute",
                                 "--git-common-dir"], capture_output=True, text=True,
                                check=True).stdout.strip()
        roots.append(os.path.dirname(common))
    except (OSError, subprocess.CalledProcessError):
        pass
    for root in roots:
        path = os.path.join(root, "..", "shared", "tools", "browser-tables")
        if os.path.isfile(path):
            return os.path.normpath(path)
    return os.path.normpath(os.path.join(ROOT, "..", "shared", "tools", "browser-tables"))


def have_browser():
    return any(shutil.which(n) for n in ("chromium", "chromium-browser", "google-chrome"))


def read(tool, page_file):
    """Chromium's tables of the page: {"loaded": ..., "tables": {name: rows}}."""
    run = subprocess.run([tool, page_file], capture_output=True, timeout=300)
    if run.returncode != 0:
        raise RuntimeError("%s %s failed: %s" % (tool, page_file,
                                                 run.stderr.decode("utf-8", "replace").strip()))
    return json.loads(run.stdout.decode("utf-8"))


def dumps(answer):
    """The answer as JSON with one table row a line, so that a re-recording diffs by row."""
    lines = ['{"loaded": %s, "tables": {' % json.dumps(answer["loaded"])]
    names = list(answer["tables"])
    for t, name in enumerate(names):
        rows = answer["tables"][name]
        lines.append("  %s: [" % json.dumps(name))
        for r, row in enumerate(rows):
            lines.append("    " + json.dumps(row, ensure_ascii=False) +
                         ("," if r + 1 < len(rows) else ""))
        lines.append("  ]" + ("," if t + 1 < len(names) else ""))
    lines.append("}}")
    return "\n".join(lines) + "\n"
