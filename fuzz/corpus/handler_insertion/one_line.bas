Sub Short(): x = 1: End Sub
Sub Next1()
    y = 2
End Sub
