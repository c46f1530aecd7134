Function Open1() As Long
    Open1 = 1
