Attribute VB_Name = "modBilling"
Option Explicit

' Rates and totals of an invoice. Amounts are in Euro (€).
Public Const VAT_RATE As Double = 0.19

Private Declare Function GetTickCount Lib "kernel32" () As Long

Public Function InvoiceTotal(ByVal net As Currency, _
                             ByVal discount As Currency) As Currency
    Dim gross As Currency
    gross = (net - discount) * (1 + VAT_RATE)
    InvoiceTotal = Round(gross, 2)
End Function

Public Sub PrintInvoice(ByVal number As Long)
    ' End Sub is not here: the printer comes first
    Debug.Print "Invoice "; number
End Sub

Public Function FormatAmount(ByVal amount As Currency) As String
    FormatAmount = Format$(amount, "#,##0.00") & " €"
End Function
