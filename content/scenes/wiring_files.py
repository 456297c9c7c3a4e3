# Writing the files the wiring scripts beside this one own (wire_play.py,
# wire_levels.py, wire_ball.py): one way for all three, so that a run that
# changes nothing leaves every file and its time as they were.
import os


def write_if_changed(path, text):
    """Replaces the file through a temporary one beside it (a run cut short
    leaves the old file whole), and leaves it alone when it holds `text`
    already: a run that changes nothing touches nothing (the running game's
    live reload watches the files' times)."""
    data = text if isinstance(text, bytes) else text.encode()
    try:
        with open(path, "rb") as f:
            if f.read() == data: return
    except OSError:
        pass
    part = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".new")
    with open(part, "wb") as f: f.write(data)
    os.replace(part, path)
