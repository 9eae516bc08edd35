"""What the package can carry: file names, Start-menu titles, the display name and
the settings key, each checked as the Windows file system, the package INF and
setup.ini will see it (an ASCII name that Windows keeps, the cabinet stores too).
Every check returns the reason a text cannot be carried, or None; none of them
touches the file system (the device names are read once, from the program's own
list, when the module is loaded)."""
import os
import re

from layout import CABINET_FILE_NAME, INF_FILE_NAME, INSTALLATION_NAME, UNINSTALLER_FILE_NAME

# The names the program itself gives to the package's three pieces.
OWN_NAMES = (UNINSTALLER_FILE_NAME, INF_FILE_NAME, CABINET_FILE_NAME)
WINDOWS_FORBIDDEN = '\\/:*?"<>|'
# The program's own list of device names, so that the packager refuses exactly the
# names that the program's folder check refuses.
DEVICE_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "folderdialog",
                           "device_names.inc")


def read_device_names(path=DEVICE_LIST):
    """The device names of the list, each port name with its numbers 1 to 9."""
    names = set()
    with open(path, encoding="ascii") as source:
        for kind, word in re.findall(r'^(DEVICE_NAME|NUMBERED_DEVICE)\("([^"]+)"\)$', source.read(), re.M):
            names |= {word} if kind == "DEVICE_NAME" else {f"{word}{n}" for n in range(1, 10)}
    return names


DEVICE_NAMES = read_device_names()
# Keys below HKEY_CURRENT_USER\Software that Windows or many programs share: removing
# one would delete the settings of every program that keeps its own below it. After
# Microsoft's registry documentation: Microsoft (Windows and its components),
# Classes (the per-user half of HKEY_CLASSES_ROOT), Policies (Group Policy),
# Wow6432Node (the 32-bit view of the registry redirector), Clients and
# RegisteredApplications (Default Programs), AppDataLow (the key that low-integrity
# processes may write), ODBC (the user's data sources); and Wine (Wine's own settings).
SHARED_SOFTWARE_KEYS = ("Microsoft", "Classes", "Policies", "Wow6432Node", "Clients",
                        "RegisteredApplications", "AppDataLow", "ODBC", "Wine")
SETTINGS_KEY_LEVELS = 3   # Software\Vendor\Product
# The longest folder that the program proposes: "ProgramFilesDir" of a 32-bit program
# on 64-bit Windows plus its folder name. An installed file's path, the folder, a
# backslash and the name, must fit the 259 characters of a Windows path there.
DEFAULT_DESTINATION = "C:\\Program Files (x86)\\" + INSTALLATION_NAME
MAX_PATH_LENGTH = 259
MAX_FILE_NAME = MAX_PATH_LENGTH - len(DEFAULT_DESTINATION) - len("\\")
MAX_COMPONENT = 255       # a Windows file name or registry key name
MAX_SHORTCUT_TITLE = MAX_COMPONENT - len(".lnk")
MAX_DISPLAY_NAME = 255
CODE_PAGE_REASON = ("the package INF is 8-bit text that the installing machine reads in its own "
                    "code page, so it would arrive as another text there; use ASCII")


def text_problem(text):
    """Characters no part of the INF can carry faithfully."""
    for char in text:
        if ord(char) > 0x7E:
            return f"holds the non-ASCII character {char!r}: {CODE_PAGE_REASON}"
        if ord(char) < 0x20:
            return f"holds the control character 0x{ord(char):02X}, which an INF line cannot carry"
    return None


def windows_name_problem(name, limit=MAX_COMPONENT):
    """Why Windows cannot keep name as one file name, or None."""
    if not name:
        return "is empty"
    problem = text_problem(name)
    if problem:
        return problem
    for char in WINDOWS_FORBIDDEN:
        if char in name:
            return f"holds {char!r}, which Windows file names cannot hold"
    if name[-1] in " .":
        return "ends with a blank or a dot, which Windows drops from file names"
    if name.split(".")[0].rstrip(" ").lower() in DEVICE_NAMES:
        return f"is the Windows device name {name.split('.')[0].upper()}, never a file"
    if len(name) > limit:
        return f"is {len(name)} characters, over the {limit} of a Windows file name"
    return None


def looks_like_short_alias(name):
    """The forms of the short (8.3) names that Windows (VELMOR~1.TXT) and Wine
    (VELM~YZ3.TXT) give to long names."""
    base, _, extension = name.partition(".")
    if len(base) > 8 or len(extension) > 3 or "." in extension:
        return False
    return bool(re.fullmatch(r".+~[0-9]+", base)) or (len(base) == 8 and base[4] == "~")


def file_name_problem(name):
    """Why a payload file's name cannot travel in the package, or None."""
    if name.lower() in OWN_NAMES:
        return f"is the name of the package's own {name.lower()}; rename the file"
    if looks_like_short_alias(name):
        return ("has the form of the short name that Windows gives a long one (VELMOR~1.TXT for "
                "velmora-handbook.txt), so it can name another file of the folder and be written over "
                "it; rename it")
    problem = windows_name_problem(name)
    if problem or len(name) <= MAX_FILE_NAME:
        return problem
    return (f"is {len(name)} characters: installed in {DEFAULT_DESTINATION} its path would be "
            f"{len(DEFAULT_DESTINATION) + 1 + len(name)} characters, over the {MAX_PATH_LENGTH} of a "
            f"Windows path; at most {MAX_FILE_NAME} fit")


def setup_ini_problem(text):
    """setup.ini keeps a Start-menu item as one entry: "title", "command",,, name."""
    for char in ",=":
        if char in text:
            return f"holds {char!r}, at which setup.ini splits a Start-menu item's entry"
    return None


def shortcut_title_problem(title):
    if title != title.strip(" "):
        return "begins or ends with a blank, which setup.ini drops from a Start-menu title"
    return windows_name_problem(title, MAX_SHORTCUT_TITLE) or setup_ini_problem(title)


def display_name_problem(text):
    if not text.strip(" "):
        return "is empty"
    if len(text) > MAX_DISPLAY_NAME:
        return f"is {len(text)} characters, over the {MAX_DISPLAY_NAME} an INF field holds"
    return text_problem(text)


def settings_key_problem(key):
    """The key under HKEY_CURRENT_USER that removal deletes whole, with all below it."""
    if not key:
        return "is empty"
    if key.upper().startswith(("HKCU", "HKEY_")):
        return "names a root; give the path below HKEY_CURRENT_USER, such as Software\\Maker\\Product"
    problem = text_problem(key)
    if problem:
        return problem
    parts = key.split("\\")
    if "" in parts:
        return "has an empty level (a backslash at an end or two together)"
    own = "removal deletes it whole, so give the release's own key, such as Software\\Maker\\Product"
    if parts[0].lower() != "software":
        return f"is not below Software; the other keys of HKEY_CURRENT_USER are Windows's own; {own}"
    shared = [name for name in SHARED_SOFTWARE_KEYS if len(parts) > 1 and name.lower() == parts[1].lower()]
    if shared:
        return f"is below Software\\{shared[0]}, which Windows and other programs share; {own}"
    if len(parts) < SETTINGS_KEY_LEVELS:
        return f"has {len(parts)} level{'s' if len(parts) > 1 else ''}, fewer than {SETTINGS_KEY_LEVELS}; {own}"
    for part in parts:
        if len(part) > MAX_COMPONENT:
            return f"has a level of {len(part)} characters, over the {MAX_COMPONENT} of a registry key name"
    return None


def duplicate_names(names):
    """Pairs of names that Windows takes for one, as it compares without regard to case."""
    seen = {}
    pairs = []
    for name in names:
        if name.lower() in seen:
            pairs.append((seen[name.lower()], name))
        else:
            seen[name.lower()] = name
    return pairs
