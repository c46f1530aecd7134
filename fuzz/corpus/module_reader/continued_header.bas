Public Function Sum(ByVal a As Long, _
                    ByVal b As Long) As Long
    Sum = a + b
End Function
