'''A desktop portal with its Inhibit interface only, for python3-dbusmock.

Inhibit returns a new request object; closing it (Request.Close) lets the
block go. Both calls go to the mock's log.
'''

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Inhibit'
SYSTEM_BUS = False


def load(mock, parameters):
    # pylint: disable=unused-argument
    mock.requests = 0
    mock.AddMethod(MAIN_IFACE, 'Inhibit', 'sua{sv}', 'o', '''
self.requests += 1
path = "/org/freedesktop/portal/desktop/request/1_1/tovrex%d" % self.requests
self.AddObject(path, "org.freedesktop.portal.Request", {}, [("Close", "", "", "")])
ret = dbus.ObjectPath(path)
''')
